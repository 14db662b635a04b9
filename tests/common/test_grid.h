/*
 * The in-memory grid of the tests and the benchmarks: every array of a TsunamiGrid
 * held in vectors, open water of one depth everywhere at first, so a test describes
 * exactly the cells it needs by hand (land, depths, forced water, the open eastern
 * boundary, stations) without a file or a mask rebuild.
 *
 *   TestGrid g(8, 6);             // 8 x 6 cells of 1000 m water
 *   g.set_land_rect(0, 0, 1, 5);  // a western coast
 *   g.add_station(2, 3, 12);      // station 0 on (2, 3), zone 12
 *   use(&g.grid);                 // the TsunamiGrid view of the vectors
 *
 * The TsunamiGrid points into the vectors: after resizing one by hand, call relink().
 * Tests that need a loaded file instead use tests/core/grid_fixture.h.
 */
#pragma once

#include "core/grid.h"

#include <cstdint>
#include <vector>

struct TestGrid {
    TsunamiGrid grid{};
    std::vector<float> depth, solver_depth;
    std::vector<uint8_t> base_land, land, solid, east_open;
    std::vector<int8_t> land_override;
    std::vector<int32_t> station_cell, station_sample_cell, station_zone;
    std::vector<uint8_t> station_flag;

    TestGrid(uint32_t nx, uint32_t ny, float depth_m = 1000.0f) {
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
        relink();
    }

    size_t index(int x, int y) const { return (size_t)y * grid.nx + (size_t)x; }

    // Dry land as a loaded file and a mask rebuild would make it.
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

    // A station on (x, y) sampling at its own cell; returns its index.
    int add_station(int x, int y, int32_t zone, uint8_t flag = 1) {
        const int32_t cell = (int32_t)index(x, y);
        station_cell.push_back(cell);
        station_sample_cell.push_back(cell);
        station_zone.push_back(zone);
        station_flag.push_back(flag);
        relink();
        return (int)station_cell.size() - 1;
    }

    void relink() {
        grid.depth_m = depth.data();
        grid.solver_depth_m = solver_depth.data();
        grid.base_land = base_land.data();
        grid.land = land.data();
        grid.solid = solid.data();
        grid.land_override = land_override.data();
        grid.east_open = east_open.data();
        grid.station_count = (uint32_t)station_cell.size();
        grid.station_cell = station_cell.empty() ? nullptr : station_cell.data();
        grid.station_sample_cell = station_sample_cell.empty() ? nullptr : station_sample_cell.data();
        grid.station_zone = station_zone.empty() ? nullptr : station_zone.data();
        grid.station_flag = station_flag.empty() ? nullptr : station_flag.data();
    }
};
