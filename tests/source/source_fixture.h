// A flat sea 1000 m deep, 40 columns by 310 rows so that the reference row 270 lies
// inside, installed as g_grid / g_sim, with the fault settings, the source list, the
// brush state and the undo stack at their start values. No land unless a test sets it.
#pragma once

#include "core/grid.h"
#include "core/sim.h"
#include "core/sources.h"
#include "program/run.h"
#include "tests/common/test_grid.h"
#include "source/brush.h"
#include "source/fault.h"
#include "source/node_tune.h"
#include "source/undo.h"

#include <gtest/gtest.h>

#include <vector>

struct SeaFixture : ::testing::Test {
    static constexpr uint32_t NX = 40;
    static constexpr uint32_t NY = 310;
    TestGrid sea{NX, NY, 1000.0f};
    std::vector<float> &depth = sea.depth;
    std::vector<uint8_t> &land = sea.land, &solid = sea.solid;
    std::vector<float> src_h, src_inj;
    std::vector<int32_t> src_d;

    void SetUp() override {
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
        reset_settings();
    }

    void TearDown() override {
        source_list_free(&g_sources);
        source_undo_clear();
        node_tune_free_selection();
        g_grid = TsunamiGrid();
        g_sim = TsunamiSim();
        reset_settings();
    }

    static void reset_settings() {
        fault_settings_reset(&g_fault_settings);
        brush_reset();
        g_node_tune_mode = 0;
        g_selected_source_i = -1;
        source_list_clear(&g_sources);
    }

    int64_t cell(int x, int y) const { return (int64_t)y * NX + x; }

    const SourcePoint *node_at(int x, int y) {
        ptrdiff_t i = source_list_find_cell(&g_sources, x, y);
        return i < 0 ? nullptr : &g_sources.items[i];
    }
};
