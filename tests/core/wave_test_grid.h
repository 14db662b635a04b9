/*
 * Test helper for the wave step and strait tests: the shared in-memory grid (every
 * cell open water of one depth; tests place land, forced water and the open eastern
 * boundary cell by cell) and a simulation owned by the test.
 */
#pragma once

#include "core/grid.h"
#include "core/sim.h"
#include "tests/common/test_grid.h"

#include <cstdint>
#include <vector>

// The wave step and strait tests use the shared in-memory grid as it is.
using WaveTestGrid = TestGrid;

// The settings every simulation of a wave test is made with; each test starts from the
// start values and sets what it studies before making its simulations.
inline SimSettings g_wave_test_settings;

// Simulation sized for the grid, owned by the test.
struct WaveTestSim {
    TsunamiSim sim;
    explicit WaveTestSim(const TsunamiGrid *grid) : sim(create_simulation(grid, g_wave_test_settings)) {}
    ~WaveTestSim() { free_simulation(&sim); }
    WaveTestSim(const WaveTestSim &) = delete;
    WaveTestSim &operator=(const WaveTestSim &) = delete;
    size_t pidx(int gx, int gy) const { return (size_t)(gy + (int)sim.pad) * sim.pw + (size_t)(gx + (int)sim.pad); }
    size_t sidx(int gx, int gy) const { return (size_t)sim.nx + (size_t)gy * sim.nx + (size_t)gx; }
};
