/*
 * Every setting of the program back to its start value, for the fixtures of tests
 * that drive the driver or the windows: the driver's, the core's, the fault
 * settings, the brush and the display.
 */
#pragma once

#include "core/sim.h"
#include "driver/driver.h"
#include "render/scene.h"
#include "source/brush.h"
#include "source/fault.h"

inline void reset_program_settings() {
    driver_settings_reset();
    simulation_settings_reset();
    fault_settings_reset();
    brush_reset();
    scene_display_reset();
}
