/*
 * The peer report link's part of the driver: its tick, its reset (which also empties
 * the outbox), its external wall clock and the start delay the Run status line shows;
 * and what the link reads from the desktop program (model clock, display inversion,
 * the platform's clocks, the executable's path).
 */
#include "app/driver_hooks.h"

#include "app/driver.h"
#include "platform/platform.h"
#include "render/scene.h"
#include "report/observation_reports.h"
#include "report/report_clock.h"
#include "report/report_host.h"

namespace {

uint64_t platform_tick_ms() {
    return plat_tick_ms();
}

bool platform_counter(int64_t *counts) {
    *counts = plat_perf_counter();
    return true;
}

bool platform_frequency(int64_t *per_second) {
    *per_second = plat_perf_frequency();
    return *per_second > 0;
}

}  // namespace

void report_link_attach_host() {
    g_qorva_host.model_time_s = &g_time_s;
    g_qorva_host.invert_landsea_display = &g_invert_landsea_display;
    g_qorva_host.tick_ms = platform_tick_ms;
    g_qorva_host.perf_counter = platform_counter;
    g_qorva_host.perf_frequency = platform_frequency;
    g_qorva_host.program_path = plat_program_path;
}

void driver_report_link_tick() {
    qorva_export_tick();
}

void driver_report_link_reset() {
    qorva_reset_export_state();
}

void driver_report_link_start_clock() {
    qorva_realtime_start_if_needed();
}

int driver_report_link_start_delay_s() {
    return g_qorva_calc_start_delay_s;
}
