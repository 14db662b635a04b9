/*
 * A tiny grid and simulation state held in vectors, for tests of what stations read
 * and what the result files write. Nothing is loaded or stepped: tests put heights into
 * eta and results into the station arrays by hand.
 */
#pragma once

#include "core/grid.h"
#include "core/sim.h"
#include "tests/common/test_grid.h"

#include <vector>

struct StationRunFixture : TestGrid {
    TsunamiSim sim{};

    std::vector<float> eta, eta_prev, vel, cur, max;
    std::vector<int32_t> arrival;
    std::vector<float> src_height, src_injected;
    std::vector<int32_t> src_delay;
    std::vector<float> station_peak;
    std::vector<int32_t> station_arrival;

    StationRunFixture(uint32_t nx, uint32_t ny, float water_depth_m = 1000.0f)
        : TestGrid(nx, ny, water_depth_m) {
        size_t n = (size_t)nx * ny;
        sim.nx = nx;
        sim.ny = ny;
        sim.pad = 80;
        sim.pw = nx + 160;
        sim.ph = ny + 160;
        sim.stats_rows = ny + 2;
        sim.grid_cells = n;
        sim.stats_cells = (uint64_t)nx * (ny + 2);
        sim.padded_cells = (uint64_t)sim.pw * sim.ph;
        eta.assign(sim.padded_cells, 0.0f);
        eta_prev.assign(sim.padded_cells, 0.0f);
        vel.assign(sim.padded_cells, 0.0f);
        cur.assign(sim.stats_cells, 0.0f);
        max.assign(sim.stats_cells, 0.0f);
        arrival.assign(sim.stats_cells, 0);
        src_height.assign(n, 0.0f);
        src_injected.assign(n, 0.0f);
        src_delay.assign(n, 0);
        relink();
    }

    // Adds a station on (x, y) sampling at its own cell.
    int add_station(int x, int y, int32_t zone, uint8_t flag = 1) {
        TestGrid::add_station(x, y, zone, flag);
        station_peak.push_back(0.0f);
        station_arrival.push_back(0);
        relink();
        return (int)station_cell.size() - 1;
    }

    float &eta_at(int x, int y) {
        return eta[(size_t)(y + sim.pad) * sim.pw + (x + sim.pad)];
    }

    void relink() {
        TestGrid::relink();
        sim.eta = eta.data();
        sim.eta_prev = eta_prev.data();
        sim.vel = vel.data();
        sim.cur = cur.data();
        sim.max = max.data();
        sim.arrival = arrival.data();
        sim.src_height_m = src_height.data();
        sim.src_delay_s = src_delay.data();
        sim.src_injected_m = src_injected.data();
        sim.station_peak = station_peak.data();
        sim.station_arrival = station_arrival.data();
    }
};
