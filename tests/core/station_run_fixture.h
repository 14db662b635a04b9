/*
 * A tiny grid and simulation state held in vectors, for tests of what stations read
 * and what the result files write. Nothing is loaded or stepped: tests put heights into
 * eta and results into the station arrays by hand.
 */
#pragma once

#include "core/grid.h"
#include "core/sim.h"

#include <vector>

struct StationRunFixture {
    TsunamiGrid grid{};
    TsunamiSim sim{};

    std::vector<float> depth, solver_depth;
    std::vector<uint8_t> base_land, land, solid, east_open;
    std::vector<int8_t> land_override;
    std::vector<int32_t> station_cell, station_sample_cell, station_zone;
    std::vector<uint8_t> station_flag;

    std::vector<float> eta, eta_prev, vel, cur, max;
    std::vector<int32_t> arrival;
    std::vector<float> src_height, src_injected;
    std::vector<int32_t> src_delay;
    std::vector<float> station_peak;
    std::vector<int32_t> station_arrival;

    StationRunFixture(uint32_t nx, uint32_t ny, float water_depth_m = 1000.0f) {
        size_t n = (size_t)nx * ny;
        depth.assign(n, water_depth_m);
        solver_depth.assign(n, water_depth_m);
        base_land.assign(n, 0);
        land.assign(n, 0);
        solid.assign(n, 0);
        east_open.assign(n, 0);
        land_override.assign(n, -1);
        grid.nx = nx;
        grid.ny = ny;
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
        int32_t cell = y * (int32_t)grid.nx + x;
        station_cell.push_back(cell);
        station_sample_cell.push_back(cell);
        station_zone.push_back(zone);
        station_flag.push_back(flag);
        station_peak.push_back(0.0f);
        station_arrival.push_back(0);
        relink();
        return (int)station_cell.size() - 1;
    }

    float &eta_at(int x, int y) {
        return eta[(size_t)(y + sim.pad) * sim.pw + (x + sim.pad)];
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
        grid.station_cell = station_cell.data();
        grid.station_sample_cell = station_sample_cell.data();
        grid.station_zone = station_zone.data();
        grid.station_flag = station_flag.data();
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
