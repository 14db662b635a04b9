/*
 * The main window on the fake platform over a tiny grid loaded from a file, with the
 * simulation, the pixel buffers and every setting at its start value: the shared part of
 * the window tests. A test's SetUp loads its grid, sets what it needs, then opens the
 * window; TearDown closes the window and frees everything again.
 */
#pragma once

#include "app/main_window.h"
#include "app/startup.h"
#include "core/grid.h"
#include "core/masks.h"
#include "core/sim.h"
#include "core/sources.h"
#include "program/run.h"
#include "driver/driver.h"
#include "platform/fake/fake_platform.h"
#include "render/scene.h"
#include "render/viewport.h"
#include "source/undo.h"
#include "tests/core/grid_fixture.h"

#include <gtest/gtest.h>

#include <vector>

class MainWindowFixture : public ::testing::Test {
protected:
    PlatWindow window = PLAT_NO_WINDOW;

    // The grid, its masks, a one-thread simulation and the pixel buffers; settings at
    // their start values and no undo history.
    void load_grid(uint32_t nx, uint32_t ny, const std::vector<float> &depths,
                   const std::vector<grid_fixture::Station> &stations = {}) {
        fake_reset();
        g_grid = grid_fixture::load_test_grid(nx, ny, depths, stations);
        rebuild_solid_mask(&g_grid, 0);
        set_wave_step_threads(1);
        g_sim = create_simulation(&g_grid);
        scene_alloc_pixel_buffers(&g_grid);
        program_settings_reset();
        source_undo_clear();
    }

    // The main window at 1280 x 760, its view computed.
    void open_main_window() {
        fake_set_next_client_size(1280, 760);
        PlatWindowSpec window_desc;
        window_desc.class_name = MAIN_WINDOW_CLASS;
        window_desc.title = MAIN_WINDOW_TITLE;
        window = plat_create_window(window_desc, wnd_proc);
        ASSERT_NE(window, PLAT_NO_WINDOW);
        compute_viewport(window);
    }

    void TearDown() override {
        if (plat_window_exists(window)) plat_destroy_window(window);
        source_undo_clear();
        source_list_free(&g_sources);
        scene_free_pixel_buffers();
        free_simulation(&g_sim);
        free_grid_data(&g_grid);
    }
};
