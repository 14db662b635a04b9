/*
 * Test helper: a grid held in vectors with its masks set by hand, for the wave step and
 * strait tests. Every cell starts as open water of one depth; tests then place land,
 * forced water and the open eastern boundary cell by cell, exactly as they need them.
 */
#pragma once

#include "core/grid.h"
#include "core/sim.h"

#include <cstdint>
#include <vector>

struct WaveTestGrid {
    TsunamiGrid grid{};
    std::vector<float> depth, solver_depth;
    std::vector<uint8_t> base_land, land, solid, east_open;
    std::vector<int8_t> land_override;

    WaveTestGrid(uint32_t nx, uint32_t ny, float depth_m = 1000.0f) {
        const size_t n = (size_t)nx * ny;
        depth.assign(n, depth_m);
        solver_depth.assign(n, depth_m);
        base_land.assign(n, 0);
        land.assign(n, 0);
        solid.assign(n, 0);
        east_open.assign(n, 0);
        land_override.assign(n, -1);
        grid.nx = nx;
        grid.ny = ny;
        grid.depth_m = depth.data();
        grid.solver_depth_m = solver_depth.data();
        grid.base_land = base_land.data();
        grid.land = land.data();
        grid.solid = solid.data();
        grid.land_override = land_override.data();
        grid.east_open = east_open.data();
    }

    size_t index(int x, int y) const { return (size_t)y * grid.nx + (size_t)x; }

    void set_land(int x, int y) {
        const size_t i = index(x, y);
        depth[i] = 0.0f;
        solver_depth[i] = 1.0f;
        base_land[i] = land[i] = solid[i] = 1;
    }
    void set_land_rect(int x0, int y0, int x1, int y1) {   // inclusive corners
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) set_land(x, y);
    }
    void set_depth(int x, int y, float d) {
        depth[index(x, y)] = d;
        solver_depth[index(x, y)] = d < 1.0f ? 1.0f : (d > 7000.0f ? 7000.0f : d);
    }
    // A dry cell the user forced to water, with the depth its surroundings gave it.
    void set_forced_water(int x, int y, float solver_depth_m = 50.0f) {
        const size_t i = index(x, y);
        depth[i] = 0.0f;
        solver_depth[i] = solver_depth_m;
        base_land[i] = 1;
        land[i] = solid[i] = 0;
        land_override[i] = 0;
    }
    // The last cell of row y belongs to the open eastern boundary.
    void set_east_open(int y) { east_open[index((int)grid.nx - 1, y)] = 1; }
};

// Simulation sized for the grid, owned by the test.
struct WaveTestSim {
    TsunamiSim sim;
    explicit WaveTestSim(const TsunamiGrid *grid) : sim(create_simulation(grid)) {}
    ~WaveTestSim() { free_simulation(&sim); }
    WaveTestSim(const WaveTestSim &) = delete;
    WaveTestSim &operator=(const WaveTestSim &) = delete;
    size_t pidx(int gx, int gy) const { return (size_t)(gy + (int)sim.pad) * sim.pw + (size_t)(gx + (int)sim.pad); }
    size_t sidx(int gx, int gy) const { return (size_t)sim.nx + (size_t)gy * sim.nx + (size_t)gx; }
};
