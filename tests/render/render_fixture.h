/*
 * Test helper: a tiny grid and simulation built in memory and installed as g_grid and
 * g_sim, so each render test paints exactly the cells it describes.
 *
 *   RenderWorld w(6, 4);          // all sea, depth 100 m, flips and display at defaults
 *   w.set_land(2, 1);             // land flag of cell (2, 1)
 *   w.max(3, 2) = 1.5f;           // statistics arrays by grid cell
 *   w.add_station(4, 1, 12);      // station with cell (4, 1) in zone 12
 *   w.install();                  // points g_grid / g_sim at the arrays
 *
 * The destructor puts empty structures back and restores the display state.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "core/grid.h"
#include "core/sim.h"
#include "core/sources.h"
#include "tests/common/test_grid.h"
#include "render/colors.h"
#include "core/zone_overrides.h"
#include "program/run.h"
#include "driver/hosts.h"
#include "render/scene.h"
#include "render/viewport.h"

struct RenderWorld : TestGrid {
    uint32_t nx, ny;
    std::vector<float> cur_v, max_v, eta;
    std::vector<int32_t> arrival_v;
    std::vector<float> station_peak;
    std::vector<int32_t> station_arrival;

    RenderWorld(uint32_t w, uint32_t h)
        : TestGrid(w, h, 100.0f), nx(w), ny(h), cur_v((size_t)w * (h + 2), 0.0f), max_v((size_t)w * (h + 2), 0.0f),
          eta((size_t)(w + 160) * (h + 160), 0.0f), arrival_v((size_t)w * (h + 2), 0) {
        reset_display();
    }
    ~RenderWorld() {
        g_grid = TsunamiGrid{};
        g_sim = TsunamiSim{};
        g_sources = SourceList{};
        reset_display();
    }

    static void reset_display() {
        scene_display_reset();
        // The scene host as the program installs it: the driver's run state (stopped at
        // 0), the editors' fault settings and the (fake) window system's Shift key; no
        // node tune or placement.
        ProgramServices services;
        services.shift_key_down = [] { return plat_key_is_down(PLAT_VK_SHIFT); };
        driver_install_hosts(services);
        g_scene_host.node_tune_view = nullptr;
        g_grid.zone_overrides = StationZoneOverrides{};
    }

    size_t idx(int x, int y) const { return (size_t)y * nx + x; }
    void set_land(int x, int y, uint8_t v = 1) {
        land[idx(x, y)] = v;
        solid[idx(x, y)] = v;
    }
    float &cur(int x, int y) { return cur_v[nx + idx(x, y)]; }
    float &max(int x, int y) { return max_v[nx + idx(x, y)]; }
    int32_t &arrival(int x, int y) { return arrival_v[nx + idx(x, y)]; }
    int add_station(int x, int y, int zone, float peak = 0.0f) {
        TestGrid::add_station(x, y, zone);
        station_peak.push_back(peak);
        station_arrival.push_back(0);
        return (int)station_cell.size() - 1;
    }

    void install() {
        relink();
        TsunamiGrid g = grid;
        // The render tests set depths and the land flag alone: the solver depth and the
        // file's land mask follow them.
        g.solver_depth_m = depth.data();
        g.base_land = land.data();
        g_grid = g;

        TsunamiSim s;
        s.nx = nx;
        s.ny = ny;
        s.stats_rows = ny + 2;
        s.pad = 80;
        s.pw = nx + 160;
        s.ph = ny + 160;
        s.grid_cells = (uint64_t)nx * ny;
        s.stats_cells = (uint64_t)nx * (ny + 2);
        s.padded_cells = (uint64_t)s.pw * s.ph;
        s.eta = eta.data();
        s.cur = cur_v.data();
        s.max = max_v.data();
        s.arrival = arrival_v.data();
        if (!station_cell.empty()) {
            s.station_peak = station_peak.data();
            s.station_arrival = station_arrival.data();
        }
        g_sim = s;
        g_base_cache_valid = 0;
    }
};
