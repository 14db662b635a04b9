// Strait transmission cells: which water cells let the wave pass diagonally past a
// land corner.
#include "core/strait.h"
#include "wave_test_grid.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t PAD = 80;

bool strait(const WaveTestGrid &g, int gx, int gy) {
    return visible_cell_is_strait_transmission_zone(&g.grid, PAD, gx + (int)PAD, gy + (int)PAD);
}

TEST(StraitZone, ChannelsAndSurroundings) {
    struct Case {
        const char *what;
        void (*build)(WaveTestGrid &);
        bool expected;   // for cell (5, 5) of a 12 by 12 sea
    };
    const Case cases[] = {
        {"open sea far from land", [](WaveTestGrid &) {}, false},
        {"one-cell channel along x (both y sides closed)",
         [](WaveTestGrid &g) {
             g.set_land_rect(0, 4, 11, 4);
             g.set_land_rect(0, 6, 11, 6);
         },
         true},
        {"one closed side only", [](WaveTestGrid &g) { g.set_land(5, 6); }, false},
        {"closed sides in x and in y", [](WaveTestGrid &g) {
             g.set_land(4, 5);
             g.set_land(5, 6);
         },
         true},
        {"land two cells away at y - 2 and y + 2: channel along x",
         [](WaveTestGrid &g) {
             g.set_land(5, 3);
             g.set_land(5, 7);
         },
         true},
        {"land two cells away at x - 2 and x + 2: channel along y",
         [](WaveTestGrid &g) {
             g.set_land(3, 5);
             g.set_land(7, 5);
         },
         true},
        {"land two cells away at y + 2 only", [](WaveTestGrid &g) { g.set_land(5, 7); }, false},
        {"mixed surroundings: a coast two columns west",
         [](WaveTestGrid &g) { g.set_land_rect(0, 0, 3, 11); },
         true},
        {"only four open cells among the 24 around",
         [](WaveTestGrid &g) {
             g.set_land_rect(3, 3, 7, 7);
             for (auto xy : {std::pair{5, 5}, {4, 5}, {6, 5}, {5, 6}, {5, 7}}) {
                 g.set_depth(xy.first, xy.second, 100.0f);
                 g.solid[g.index(xy.first, xy.second)] = 0;
                 g.land[g.index(xy.first, xy.second)] = 0;
             }
         },
         false},
        {"five open cells among the 24 around",
         [](WaveTestGrid &g) {
             g.set_land_rect(3, 3, 7, 7);
             for (auto xy : {std::pair{5, 5}, {4, 5}, {6, 5}, {5, 6}, {5, 7}, {4, 6}}) {
                 g.set_depth(xy.first, xy.second, 100.0f);
                 g.solid[g.index(xy.first, xy.second)] = 0;
                 g.land[g.index(xy.first, xy.second)] = 0;
             }
         },
         true},
        {"next to a forced-water cell in open sea", [](WaveTestGrid &g) { g.set_forced_water(6, 6); }, true},
        {"a forced-water cell itself", [](WaveTestGrid &g) { g.set_forced_water(5, 5); }, true},
        {"a land cell", [](WaveTestGrid &g) { g.set_land(5, 5); }, false},
    };
    for (const Case &c : cases) {
        WaveTestGrid g(12, 12, 100.0f);
        c.build(g);
        EXPECT_EQ(strait(g, 5, 5), c.expected) << c.what;
    }
}

TEST(StraitZone, GridEdgesAndOpenBoundary) {
    WaveTestGrid g(12, 12, 100.0f);
    EXPECT_TRUE(strait(g, 0, 0));      // corner: two sides outside the grid
    EXPECT_TRUE(strait(g, 0, 6));      // the two columns outside count as blocked: mixed surroundings
    EXPECT_FALSE(strait(g, 3, 6));     // the 5 by 5 block lies inside the grid
    EXPECT_FALSE(strait(g, -1, 5));    // outside the grid
    EXPECT_FALSE(strait(g, 12, 5));

    // A one-cell channel along x reaching the open eastern boundary: the boundary cell
    // itself never counts.
    WaveTestGrid h(12, 12, 100.0f);
    h.set_land_rect(0, 4, 11, 4);
    h.set_land_rect(0, 6, 11, 6);
    h.set_east_open(5);
    EXPECT_TRUE(strait(h, 10, 5));
    EXPECT_FALSE(strait(h, 11, 5));
}

TEST(StraitZone, DiagonalMoveChecksAllFourCells) {
    // Two land cells meeting at a corner: the water cells beside both have two closed
    // sides, so the diagonal move between them touches strait cells.
    WaveTestGrid g(12, 12, 100.0f);
    g.set_land(5, 5);
    g.set_land(6, 6);
    TsunamiSim sim{};
    sim.pad = PAD;
    const int p = (int)PAD;
    EXPECT_TRUE(diagonal_move_crosses_strait_transmission_zone(&g.grid, &sim, 6 + p, 5 + p, -1, 1));
    // A move starting two cells away whose target is such a water cell.
    EXPECT_TRUE(diagonal_move_crosses_strait_transmission_zone(&g.grid, &sim, 7 + p, 4 + p, -1, 1));
    // Far from any land nothing is a strait cell.
    EXPECT_FALSE(diagonal_move_crosses_strait_transmission_zone(&g.grid, &sim, 8 + p, 3 + p, 1, -1));
}

}  // namespace
