// A flat sea 1000 m deep, 80 columns by 320 rows (the reference row 270 inside),
// installed as g_grid / g_sim, with the fault settings, the quick finite-fault grid,
// the placement state, the source list, the undo stack and the fake platform at their
// start values; and a scratch directory for files.
#pragma once

#include "core/grid.h"
#include "core/sim.h"
#include "core/sources.h"
#include "program/run.h"
#include "platform/status.h"
#include "platform/fake/fake_platform.h"
#include "quickff/grid.h"
#include "quickff/placement.h"
#include "source/fault.h"
#include "source/undo.h"
#include "tests/common/test_grid.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct QuickFFFixture : ::testing::Test {
    static constexpr uint32_t NX = 80;
    static constexpr uint32_t NY = 320;
    TestGrid sea{NX, NY, 1000.0f};
    std::vector<float> &depth = sea.depth;
    std::vector<uint8_t> &land = sea.land, &solid = sea.solid;
    std::vector<float> src_h, src_inj;
    std::vector<int32_t> src_d;
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quickff_test_" + std::to_string(getpid()));

    void SetUp() override {
        std::filesystem::create_directories(dir);
        uint64_t n = (uint64_t)NX * NY;
        src_h.assign(n, 0.0f);
        src_inj.assign(n, 0.0f);
        src_d.assign(n, 0);
        g_grid = sea.grid;
        g_sim = TsunamiSim();
        g_sim.nx = NX;
        g_sim.ny = NY;
        g_sim.src_height_m = src_h.data();
        g_sim.src_delay_s = src_d.data();
        g_sim.src_injected_m = src_inj.data();
        reset_state();
    }

    void TearDown() override {
        source_list_free(&g_sources);
        source_undo_clear();
        g_grid = TsunamiGrid();
        g_sim = TsunamiSim();
        reset_state();
        std::filesystem::remove_all(dir);
    }

    static void reset_state() {
        fault_settings_reset(&g_fault_settings);
        source_list_clear(&g_sources);
        quick_ff_grid_reset();
        quick_ff_placement_reset();
        fake_reset();
        g_status[0] = 0;
    }

    void write(const std::filesystem::path &path, const std::string &text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    std::string read(const std::filesystem::path &path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Sets cell (row, col) of the current grid to a patch.
    static void set_patch(int row, int col, float slip, int delay, float dip = 15.0f) {
        QuickFFCell *cell = quick_ff_cell(&g_quick_ff_grid, row, col);
        ASSERT_NE(cell, nullptr);
        cell->active = slip > 0.0f;
        cell->slip_m = slip;
        cell->delay_s = delay;
        cell->dip_deg = dip;
    }
};
