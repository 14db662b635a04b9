// The wave step: its building blocks on the cases that decide the physics, and the
// production step against the plain step, bit for bit.
#include "core/sim.h"
#include "core/strait.h"
#include "core/wave_step_pool.h"
#include "core/wave_step_internal.h"
#include "core/wave_step_tables.h"
#include "wave_test_grid.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The wave step's switches and the tests' settings: every test starts from the defaults
// and leaves them.
class WaveStep : public ::testing::Test {
protected:
    void SetUp() override { restore(); }
    void TearDown() override { restore(); }
    static void restore() {
        set_coastal_reflection_absorption(&g_wave_test_settings, 1, 0.55f);
        set_source_ramp_seconds(&g_wave_test_settings, 120.0f);
        set_wave_step_threads(0);
        wave_step_use_vector_kernel(true);
        wave_step_skip_quiet_rows(true);
        set_wave_speed_mode(&g_wave_test_settings, WAVE_SPEED_SPECIFIED);
        set_height_decay_enabled(&g_wave_test_settings, 1);
    }
};

TEST_F(WaveStep, SettingsAreClamped) {
    EXPECT_NEAR(coastal_reflection_keep_per_step(&g_wave_test_settings), 0.6708f, 1e-4f);
    set_coastal_reflection_absorption(&g_wave_test_settings, 5, -0.3f);
    EXPECT_EQ(coastal_reflection_absorption_enabled(&g_wave_test_settings), 1);
    EXPECT_EQ(coastal_reflection_absorption_energy_loss(&g_wave_test_settings), 0.0f);
    EXPECT_EQ(coastal_reflection_keep_per_step(&g_wave_test_settings), 1.0f);
    set_coastal_reflection_absorption(&g_wave_test_settings, 0, 2.0f);
    EXPECT_EQ(coastal_reflection_absorption_enabled(&g_wave_test_settings), 0);
    EXPECT_EQ(coastal_reflection_absorption_energy_loss(&g_wave_test_settings), 0.95f);
    EXPECT_NEAR(coastal_reflection_keep_per_step(&g_wave_test_settings), std::sqrt(0.05f), 1e-6f);
    set_source_ramp_seconds(&g_wave_test_settings, 0.2f);
    EXPECT_EQ(source_ramp_seconds(&g_wave_test_settings), 1.0f);
    set_source_ramp_seconds(&g_wave_test_settings, 5000.0f);
    EXPECT_EQ(source_ramp_seconds(&g_wave_test_settings), 3600.0f);
    EXPECT_EQ(global_height_decay_per_step(&g_wave_test_settings), 0.99982303f);
    set_height_decay_enabled(&g_wave_test_settings, 0);
    EXPECT_EQ(global_height_decay_per_step(&g_wave_test_settings), 1.0f);
    set_height_decay_enabled(&g_wave_test_settings, 1);
    set_wave_step_threads(3);
    EXPECT_EQ(wave_step_threads(), 3);
    set_wave_step_threads(-1);
    EXPECT_GE(wave_step_threads(), 1);
}

TEST_F(WaveStep, CreateSizesAndMarksWalls) {
    WaveTestGrid g(6, 4);
    g.set_land(0, 0);
    g.set_east_open(1);
    g.solid[g.index(5, 1)] = 1;   // forced land on the open boundary: the boundary still wins
    WaveTestSim s(&g.grid);
    EXPECT_EQ(s.sim.pad, 80u);
    EXPECT_EQ(s.sim.pw, 166u);
    EXPECT_EQ(s.sim.ph, 164u);
    EXPECT_EQ(s.sim.stats_rows, 6u);
    EXPECT_EQ(s.sim.stats_cells, 36u);
    EXPECT_EQ(s.sim.padded_cells, 166u * 164u);
    EXPECT_EQ(s.sim.eta[s.pidx(0, 0)], 100.0f);
    EXPECT_EQ(s.sim.eta[s.pidx(-80, -80)], 100.0f);   // border beside the land cell
    EXPECT_EQ(s.sim.eta[s.pidx(-3, 0)], 100.0f);
    EXPECT_EQ(s.sim.eta[s.pidx(1, 0)], 0.0f);
    EXPECT_EQ(s.sim.eta[s.pidx(5, 1)], 0.0f);
    EXPECT_EQ(s.sim.eta[s.pidx(40, 1)], 0.0f);        // border east of the open boundary
    EXPECT_EQ(solver_depth_m(&g.grid, &s.sim, (int)s.sim.pad + 5, (int)s.sim.pad + 1), 4000.0f);
    EXPECT_EQ(solver_depth_m(&g.grid, &s.sim, (int)s.sim.pad + 50, (int)s.sim.pad + 1), 4000.0f);
    EXPECT_EQ(solver_depth_m(&g.grid, &s.sim, 0, 0), 6000.0f);      // nearest grid cell is land
    EXPECT_EQ(solver_depth_m(&g.grid, &s.sim, 0, 163), 1000.0f);
    EXPECT_TRUE(solver_solid_at_or_outside(&g.grid, &s.sim, -1, 5));
    EXPECT_TRUE(solver_solid_at_or_outside(&g.grid, &s.sim, 166, 5));

    free_simulation(&s.sim);
    EXPECT_EQ(s.sim.eta, nullptr);
    EXPECT_EQ(s.sim.step_tables, nullptr);
    EXPECT_EQ(s.sim.padded_cells, 0u);
}

TEST_F(WaveStep, AddSourceGridAddsOrReplaces) {
    WaveTestGrid g(4, 4);
    g.set_land(3, 3);
    WaveTestSim s(&g.grid);
    TsunamiSim &sim = s.sim;
    const size_t i = g.index(1, 2);
    add_source_grid(&g.grid, &sim, 1, 2, 1.5f, 30);
    EXPECT_EQ(sim.src_height_m[i], 1.5f);
    EXPECT_EQ(sim.src_delay_s[i], 30);
    sim.src_injected_m[i] = 0.7f;
    add_source_grid(&g.grid, &sim, 1, 2, 0.5f, 30);   // same delay: heights add
    EXPECT_EQ(sim.src_height_m[i], 2.0f);
    EXPECT_EQ(sim.src_injected_m[i], 0.0f);
    add_source_grid(&g.grid, &sim, 1, 2, -0.25f, 60);   // another delay: replaces
    EXPECT_EQ(sim.src_height_m[i], -0.25f);
    EXPECT_EQ(sim.src_delay_s[i], 60);
    add_source_grid(&g.grid, &sim, 3, 3, 1.0f, 0);   // land
    add_source_grid(&g.grid, &sim, 4, 0, 1.0f, 0);   // outside
    add_source_grid(&g.grid, &sim, -1, 0, 1.0f, 0);
    EXPECT_EQ(sim.src_height_m[g.index(3, 3)], 0.0f);
    sim.src_height_m[i] = 0.0f;   // an empty cell takes any delay and adds
    add_source_grid(&g.grid, &sim, 1, 2, 3.0f, 90);
    EXPECT_EQ(sim.src_height_m[i], 3.0f);
    EXPECT_EQ(sim.src_delay_s[i], 90);
}

// A water cell closed in by land on every side.
TEST_F(WaveStep, ClosedCellReflectsOrAbsorbs) {
    WaveTestGrid g(5, 5, 100.0f);
    g.set_land_rect(0, 0, 4, 4);
    g.set_depth(2, 2, 100.0f);
    g.solid[g.index(2, 2)] = g.land[g.index(2, 2)] = g.base_land[g.index(2, 2)] = 0;
    WaveTestSim s(&g.grid);
    const int px = 82, py = 82;
    const float e = 0.8f;
    s.sim.eta_prev[s.pidx(2, 2)] = e;

    set_coastal_reflection_absorption(&s.sim.settings, 0, 0.55f);
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            if (dx || dy) {
                EXPECT_EQ(wave_flux_term_to_neighbor(&g.grid, &s.sim, px, py, dx, dy), 0.0f);
            }

    set_coastal_reflection_absorption(&s.sim.settings, 1, 0.55f);
    const float keep = coastal_reflection_keep_per_step(&s.sim.settings);
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            if (!dx && !dy) continue;
            const float w = (dx && dy) ? 0.70710677f : 1.0f;
            const float expected = ((e * keep - e) * w) * (100.0f / 18000.0f);
            EXPECT_EQ(wave_flux_term_to_neighbor(&g.grid, &s.sim, px, py, dx, dy), expected);
            EXPECT_NEAR(expected, -(1.0f - keep) * e * w * (100.0f / 18000.0f), 1e-8f);
        }
}

TEST_F(WaveStep, DiagonalBesideOneLandCellIsBlockedButStraitsCouple) {
    WaveTestGrid g(12, 12, 100.0f);
    g.set_land(5, 5);
    WaveTestSim s(&g.grid);
    const int p = 80;
    // (5, 4) and (4, 5) are diagonal neighbours and the land cell touches both.
    EXPECT_FALSE(wave_neighbor_open(&g.grid, &s.sim, 5 + p, 4 + p, -1, 1));
    EXPECT_FALSE(wave_neighbor_open(&g.grid, &s.sim, 4 + p, 5 + p, 1, -1));
    EXPECT_TRUE(wave_neighbor_open(&g.grid, &s.sim, 5 + p, 4 + p, -1, -1));
    EXPECT_FALSE(wave_neighbor_open(&g.grid, &s.sim, 5 + p, 4 + p, 0, 1));
    bool blocked = false;
    s.sim.eta_prev[s.pidx(5, 4)] = 0.5f;
    s.sim.eta_prev[s.pidx(4, 5)] = 0.25f;
    EXPECT_EQ(neighbor_or_self_blocked(&g.grid, &s.sim, 5 + p, 4 + p, -1, 1, &blocked), 0.5f * coastal_reflection_keep_per_step(&s.sim.settings));
    EXPECT_TRUE(blocked);

    // Two land cells meeting at a corner: the water cells between them couple diagonally.
    WaveTestGrid h(12, 12, 100.0f);
    h.set_land(5, 5);
    h.set_land(6, 6);
    WaveTestSim t(&h.grid);
    EXPECT_TRUE(visible_cell_is_strait_transmission_zone(&h.grid, 80, 6 + p, 5 + p));
    EXPECT_TRUE(wave_neighbor_open(&h.grid, &t.sim, 6 + p, 5 + p, -1, 1));
    t.sim.eta_prev[t.pidx(5, 6)] = 0.25f;
    EXPECT_EQ(neighbor_or_self_blocked(&h.grid, &t.sim, 6 + p, 5 + p, -1, 1, &blocked), 0.25f);
    EXPECT_FALSE(blocked);
    // A neighbour at the wall-marker height is blocked whatever the masks say.
    t.sim.eta_prev[t.pidx(5, 6)] = 50.0f;
    EXPECT_FALSE(wave_neighbor_open(&h.grid, &t.sim, 6 + p, 5 + p, -1, 1));
}

TEST_F(WaveStep, BorderSponge) {
    WaveTestGrid g(10, 10);
    WaveTestSim s(&g.grid);
    const float decay = 0.99982303f;
    EXPECT_EQ(wave_damping_factor(&s.sim, 85, 85), decay);
    EXPECT_EQ(wave_damping_factor(&s.sim, 0, 85), (1.0f - 0.46f) * decay);
    EXPECT_EQ(wave_damping_factor(&s.sim, 169, 169), (1.0f - 0.46f) * decay);
    EXPECT_NEAR(wave_damping_factor(&s.sim, 0, 85), 0.54 * 0.99982303, 1e-7);
    const float f = 1.0f / 80.0f;
    EXPECT_EQ(wave_damping_factor(&s.sim, 79, 85), (1.0f - 0.46f * f * f) * decay);
    EXPECT_EQ(wave_damping_factor(&s.sim, 90, 85), (1.0f - 0.46f * f * f) * decay);   // just east of the grid
    EXPECT_EQ(wave_damping_factor(&s.sim, 75, 40), wave_damping_factor(&s.sim, 85, 40));   // the larger distance

    // A lone height in the outermost border ring: three side and two diagonal
    // neighbours at rest pull it down, the frame beyond is solid and reflects, and both
    // the velocity and the height are damped by 0.54 times the decay.
    s.sim.eta[s.pidx(-80, 5)] = 1.0f;
    simulate_one_step(&g.grid, &s.sim, 15);
    const float k = (1.0f - 0.46f) * decay;
    const float expected_vel = -(1000.0f / 18000.0f) * (3.0f + 2.0f * 0.70710677f) * k;
    EXPECT_NEAR(s.sim.vel[s.pidx(-80, 5)], expected_vel, 1e-6f);
    EXPECT_NEAR(s.sim.eta[s.pidx(-80, 5)], (1.0f + s.sim.vel[s.pidx(-80, 5)]) * k, 1e-7f);
}

TEST_F(WaveStep, DelayedSourceRampsInAfterItsDelay) {
    WaveTestGrid g(20, 20);
    WaveTestSim s(&g.grid);
    add_source_grid(&g.grid, &s.sim, 10, 10, 2.0f, 300);
    const size_t i = g.index(10, 10);
    for (int t = 15; t <= 450; t += 15) {
        simulate_one_step(&g.grid, &s.sim, t);
        const float injected = s.sim.src_injected_m[i];
        if (t <= 300) {
            EXPECT_EQ(injected, 0.0f) << t;
            EXPECT_EQ(s.sim.eta[s.pidx(10, 10)], 0.0f) << t;
        } else if (t < 420) {
            EXPECT_GT(injected, 0.0f) << t;
            EXPECT_LT(injected, 2.0f) << t;
        } else {
            EXPECT_EQ(injected, 2.0f) << t;
        }
    }
    // Smoothstep over the ramp: half the height at the middle of the ramp.
    WaveTestSim m(&g.grid);
    add_source_grid(&g.grid, &m.sim, 10, 10, 2.0f, 300);
    simulate_one_step(&g.grid, &m.sim, 360);
    EXPECT_EQ(m.sim.src_injected_m[i], 1.0f);
    EXPECT_EQ(m.sim.eta[m.pidx(10, 10)], 1.0f);
}

TEST_F(WaveStep, HighSourceTurnsIntoWallUntilReset) {
    set_source_ramp_seconds(&g_wave_test_settings, 1.0f);
    WaveTestGrid g(20, 20);
    WaveTestSim s(&g.grid);
    add_source_grid(&g.grid, &s.sim, 8, 8, 60.0f, 0);
    simulate_one_step(&g.grid, &s.sim, 15);
    EXPECT_GT(s.sim.eta[s.pidx(8, 8)], 50.0f);
    EXPECT_EQ(s.sim.arrival[s.sidx(8, 8)], 15);
    for (int t = 30; t <= 90; t += 15) {
        simulate_one_step(&g.grid, &s.sim, t);
        EXPECT_EQ(s.sim.eta[s.pidx(8, 8)], 100.0f);
        EXPECT_EQ(s.sim.vel[s.pidx(8, 8)], 0.0f);
        EXPECT_EQ(s.sim.cur[s.sidx(8, 8)], 0.0f);
        EXPECT_EQ(s.sim.max[s.sidx(8, 8)], 0.0f);
        EXPECT_EQ(s.sim.arrival[s.sidx(8, 8)], 0);
    }
    EXPECT_LT(s.sim.eta[s.pidx(9, 8)], 50.0f);   // the neighbours do not inherit the wall
    reset_simulation(&g.grid, &s.sim);
    EXPECT_EQ(s.sim.eta[s.pidx(8, 8)], 0.0f);
}

TEST_F(WaveStep, ArrivalIsTheStepTime) {
    WaveTestGrid g(30, 30, 1000.0f);
    WaveTestSim s(&g.grid);
    add_source_grid(&g.grid, &s.sim, 15, 15, 1.0f, 0);
    for (int t = 15; t <= 600; t += 15) simulate_one_step(&g.grid, &s.sim, t);
    EXPECT_EQ(s.sim.arrival[s.sidx(15, 15)], 15);
    int arrived = 0;
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 30; x++) {
            const int a = s.sim.arrival[s.sidx(x, y)];
            EXPECT_EQ(a % 15, 0);
            arrived += a > 0;
        }
    EXPECT_GT(arrived, 100);
    EXPECT_GT(s.sim.arrival[s.sidx(20, 15)], 15);
    // The shoreline-equivalent test (height times about depth^0.25): a lone 0.02 m in
    // 1000 m of water keeps about 0.012 m through the step, 0.07 m at the shore.
    WaveTestSim q(&g.grid);
    q.sim.eta[q.pidx(3, 3)] = 0.02f;
    simulate_one_step(&g.grid, &q.sim, 15);
    EXPECT_EQ(q.sim.arrival[q.sidx(3, 3)], 15);
    WaveTestSim r(&g.grid);
    r.sim.eta[r.pidx(3, 3)] = 0.005f;   // about 0.017 m at the shore: not yet
    simulate_one_step(&g.grid, &r.sim, 15);
    EXPECT_EQ(r.sim.arrival[r.sidx(3, 3)], 0);
}

// ---- production step against the plain step -------------------------------------

struct TestSource {
    int x, y;
    float height_m;
    int delay_s;
};

// A sea with every case the step distinguishes: an island of one cell, land cells
// meeting at a corner, one- and two-cell straits, a land block with forced-water
// cells, the open eastern boundary (one of its cells forced to land), shallow and very
// deep water, and sources near walls and the border.
void build_coast_scene(WaveTestGrid &g) {
    const int nx = (int)g.grid.nx, ny = (int)g.grid.ny;
    for (int y = 0; y < ny; y++)
        for (int x = 0; x < nx; x++) g.set_depth(x, y, 0.5f + 37.0f * (float)((x * 7 + y * 13) % 23) * (float)(x + 1));
    g.set_depth(3, 3, 9000.0f);
    g.set_land(10, 10);
    g.set_land(20, 10);
    g.set_land(21, 11);
    g.set_land_rect(4, 20, 16, 20);   // one-cell strait along y = 21
    g.set_land_rect(4, 22, 16, 22);
    g.set_land_rect(18, 24, 30, 24);  // two-cell strait along y = 25, 26
    g.set_land_rect(18, 27, 30, 27);
    g.set_land_rect(28, 1, 34, 7);    // a land block with forced water inside
    g.set_forced_water(31, 4, 80.0f);
    g.set_forced_water(32, 4, 60.0f);
    g.set_land_rect(nx - 4, 12, nx - 1, 14);
    for (int y = 10; y < ny; y++) g.set_east_open(y);
    g.solid[g.index(nx - 1, 13)] = 1;   // land-forced cell of the open boundary
    g.solid[g.index(nx - 1, ny - 2)] = 1;
}

const TestSource k_coast_sources[] = {
    {6, 6, 1.5f, 0},   {12, 10, -0.8f, 30}, {21, 10, 2.0f, 0},  {10, 21, 1.0f, 0}, {25, 25, 0.7f, 45},
    {30, 4, 0.0f, 0},  {31, 4, 1.2f, 15},   {36, 20, 1.0f, 0},  {2, 28, 0.9f, 60}, {15, 15, 70.0f, 0},
    {1, 1, 0.3f, 300}, {38, 29, 0.6f, 0},   {15, 15, 1.0f, 30}, {6, 6, 0.5f, 0},
};

bool g_report_differences = true;   // false while a test expects them
bool g_differences_seen = false;

void expect_same_bits(const void *a, const void *b, size_t count, const char *what, int t) {
    if (memcmp(a, b, count * 4) == 0) return;
    if (!g_report_differences) {
        g_differences_seen = true;
        return;
    }
    const uint32_t *x = static_cast<const uint32_t *>(a), *y = static_cast<const uint32_t *>(b);
    size_t i = 0;
    while (x[i] == y[i]) i++;
    float fx, fy;
    memcpy(&fx, &x[i], 4);
    memcpy(&fy, &y[i], 4);
    ADD_FAILURE() << what << " differs at t = " << t << ", entry " << i << ": " << fx << " vs " << fy;
}

struct KernelConfig {
    int threads;
    bool vector;
    bool skip_quiet_rows = true;
    bool wide = true;   // sixteen lanes where the processor has them
};

// Runs the plain step and one production run per configuration side by side; returns
// false at the first difference.
using SimSetup = void (*)(TsunamiSim &sim);

struct LateSource {
    int x = 2, y = 2;
};

bool run_side_by_side(const WaveTestGrid &g, const TestSource *sources, size_t count, int steps, int late_step,
                      std::initializer_list<KernelConfig> configs, SimSetup setup = nullptr, LateSource late = {}) {
    std::vector<TsunamiSim> sims;   // [0] plain, then one per configuration
    for (size_t k = 0; k <= configs.size(); k++) {
        sims.push_back(create_simulation(&g.grid, g_wave_test_settings));
        for (size_t i = 0; i < count; i++)
            add_source_grid(&g.grid, &sims.back(), sources[i].x, sources[i].y, sources[i].height_m,
                            sources[i].delay_s);
        // A height of exactly the wall threshold and one just below it.
        TsunamiSim &sim = sims.back();
        sim.eta[(size_t)(sim.pad + 5) * sim.pw + sim.pad + 17] = 50.0f;
        sim.eta[(size_t)(sim.pad + 25) * sim.pw + sim.pad + 5] = 49.99f;
        if (setup) setup(sim);
    }
    const TsunamiSim &plain = sims[0];
    const size_t np = plain.padded_cells, ns = plain.stats_cells, ng = plain.grid_cells;
    bool same = true;
    for (int step = 1; step <= steps && same; step++) {
        const int t = 15 * step;
        if (step == late_step)   // an editor adds a source while the run goes on
            for (TsunamiSim &sim : sims) add_source_grid(&g.grid, &sim, late.x, late.y, 0.4f, t + 30);
        simulate_one_step_plain(&g.grid, &sims[0], t);
        size_t k = 1;
        for (const KernelConfig &config : configs) {
            SCOPED_TRACE("threads " + std::to_string(config.threads) +
                         (config.vector ? ", vector kernel" : ", portable kernel") +
                         (config.skip_quiet_rows ? ", quiet rows skipped" : ", every row computed") +
                         (config.wide ? "" : ", eight lanes"));
            set_wave_step_threads(config.threads);
            wave_step_use_vector_kernel(config.vector);
            wave_step_use_wide_vector_kernel(config.wide);
            wave_step_skip_quiet_rows(config.skip_quiet_rows);
            TsunamiSim &fast = sims[k++];
            simulate_one_step(&g.grid, &fast, t);
            const int before = ::testing::Test::HasFailure();
            g_differences_seen = false;
            expect_same_bits(plain.eta, fast.eta, np, "eta", t);
            expect_same_bits(plain.eta_prev, fast.eta_prev, np, "eta_prev", t);
            expect_same_bits(plain.vel, fast.vel, np, "vel", t);
            expect_same_bits(plain.cur, fast.cur, ns, "cur", t);
            expect_same_bits(plain.max, fast.max, ns, "max", t);
            expect_same_bits(plain.arrival, fast.arrival, ns, "arrival", t);
            expect_same_bits(plain.src_injected_m, fast.src_injected_m, ng, "src_injected_m", t);
            same = same && before == ::testing::Test::HasFailure() && !g_differences_seen;
        }
    }
    for (TsunamiSim &sim : sims) free_simulation(&sim);
    return same;
}

TEST_F(WaveStep, ProductionMatchesPlainBitForBit) {
    WaveTestGrid g(40, 30);
    build_coast_scene(g);
    struct Settings {
        int mode, absorb, decay;
    };
    for (const Settings &k : {Settings{WAVE_SPEED_SPECIFIED, 0, 1}, Settings{WAVE_SPEED_SPECIFIED, 1, 1},
                              Settings{WAVE_SPEED_PHYSICAL, 0, 1}, Settings{WAVE_SPEED_PHYSICAL, 1, 1},
                              Settings{WAVE_SPEED_PHYSICAL, 0, 0}}) {
            SCOPED_TRACE(std::string(wave_speed_mode_name(k.mode)) + " wave speed, absorption " +
                         std::to_string(k.absorb) + ", decay " + std::to_string(k.decay));
            set_wave_speed_mode(&g_wave_test_settings, k.mode);
            set_coastal_reflection_absorption(&g_wave_test_settings, k.absorb, 0.55f);
            set_height_decay_enabled(&g_wave_test_settings, k.decay);
            if (!run_side_by_side(g, k_coast_sources, std::size(k_coast_sources), 220, 40,
                                  {{1, true}, {2, true}, {7, true}, {1, false}, {7, false}, {7, true, false}, {1, true, true, false},
                               {7, true, false, false}}))
                return;
        }
}

// A refined grid takes several steps per 15 s, with the height decay shared among them
// and the locally damped cell where the standard grid has it: the same in both steps.
TEST_F(WaveStep, ProductionMatchesPlainOnARefinedGrid) {
    WaveTestGrid g(40, 30);
    build_coast_scene(g);
    g.grid.refine = 3;
    set_wave_speed_mode(&g_wave_test_settings, WAVE_SPEED_PHYSICAL);
    run_side_by_side(g, k_coast_sources, std::size(k_coast_sources), 60, 20, {{1, true}, {7, true}, {3, false}});
    WaveTestSim s(&g.grid);
    EXPECT_EQ(s.sim.refine, 3u);
    EXPECT_EQ(height_decay_per_substep(&s.sim), std::cbrt(SIM_HEIGHT_DECAY_PER_STEP));
}

TEST_F(WaveStep, ProductionMatchesPlainWithRampAndDampingPoint) {
    // Large enough to hold the locally damped cell at row 225, column 332.
    WaveTestGrid g(341, 229, 2500.0f);
    g.set_land_rect(320, 215, 328, 222);
    g.set_land(334, 226);
    for (int y = 100; y < 229; y++) g.set_east_open(y);
    const TestSource sources[] = {{332, 225, 1.0f, 0}, {330, 224, 0.5f, 15}, {336, 220, 1.0f, 60}, {5, 5, 1.0f, 0}};
    set_source_ramp_seconds(&g_wave_test_settings, 35.0f);
    run_side_by_side(g, sources, std::size(sources), 24, 10, {{1, true}, {7, true}, {7, true, true, false}});
}

// The physical wave speed over water 7000 m deep near the grid's northern edge (row
// 499 on, beyond 45 N) and in the border beyond it, where the cells are small enough
// that every edge meets its rows' coupling limit: a different one within a row and
// towards each of its neighbour rows. The production step works the coefficients out
// from the depths at every step, so taking one row's limit for another's shows here.
// Some shallower cells keep the square roots of unequal depths in play.
TEST_F(WaveStep, ProductionMatchesPlainWhereRowLimitsBite) {
    WaveTestGrid g(30, 545, 7000.0f);
    for (int x = 3; x < 27; x++) g.set_depth(x, 520 + x % 7, 500.0f + 97.0f * (float)x);
    g.set_land_rect(14, 530, 19, 532);
    set_wave_speed_mode(&g_wave_test_settings, WAVE_SPEED_PHYSICAL);
    const TestSource sources[] = {{8, 540, 1.0f, 0}, {24, 544, 0.5f, 30}, {26, 505, 0.8f, 0}};
    run_side_by_side(g, sources, std::size(sources), 50, 20, {{1, true}, {3, true}, {7, false}, {3, true, true, false}});
}

// h / 18000 without a division, as the vector kernels do it, is the quotient itself for
// every coupling depth a float can hold.
TEST_F(WaveStep, CouplingDivisionWithoutDividingIsExact) {
    uint32_t bits;
    float h = 1.0f;
    memcpy(&bits, &h, 4);
    uint64_t wrong = 0, checked = 0;
    for (; h <= WAVE_MAX_COUPLING_DEPTH_M; checked++) {
        if (wave_by_coupling_divisor(h) != h / WAVE_COUPLING_DIVISOR) wrong++;
        bits++;
        memcpy(&h, &bits, 4);
    }
    EXPECT_EQ(wrong, 0u) << "of " << checked;
    EXPECT_GT(checked, 100000000u);
}

// A source on every fourth sea cell: once the ramp is over every source is done but
// still present, the heights stay far below the arrival threshold over deep water and
// cross it only where the shoreline factor is large, so arrivals come cell by cell
// inside the vector blocks. Delays on part of the cells keep some blocks mixed. A
// strip of land gives blocks of walls only.
TEST_F(WaveStep, ProductionMatchesPlainWithSourcesOverTheWholeSea) {
    WaveTestGrid g(53, 37);
    build_coast_scene(g);
    for (int y = 0; y < 37; y++)
        for (int x = 44; x < 53; x++) g.set_depth(x, y, 3.0f + 2.0f * (float)x);   // shallow: arrivals
    g.set_land_rect(0, 33, 40, 36);   // land wider than a vector block, reaching into the border
    std::vector<TestSource> sources;
    int k = 0;
    for (int y = 0; y < 37; y++)
        for (int x = 0; x < 53; x++) {
            if (g.solid[g.index(x, y)]) continue;
            if (k++ % 4 == 0) sources.push_back({x, y, 0.01f, (y % 5 == 0) ? 15 * (x % 7) : 0});
        }
    set_source_ramp_seconds(&g_wave_test_settings, 45.0f);
    run_side_by_side(g, sources.data(), sources.size(), 90, 30, {{1, true}, {3, true}, {7, true}, {2, false}, {3, true, true, false}});
}

// Tiles at rest carried over: a sea wide and tall enough for many tiles, a source at
// the grid's south-western corner whose wave runs into the border, a basin behind a
// one-cell strait that the wave reaches only through it, a source that starts late in
// the middle of the resting sea and one that an editor adds while the run goes on,
// on 1, 3 and 7 threads. Most tiles stay at rest for most of the run, and the rule
// that a tile is computed when a tile beside it moves is what keeps the bits: without
// it the run differs.
TEST_F(WaveStep, TilesAtRestCarriedOverBitForBit) {
    WaveTestGrid g(400, 100, 2000.0f);
    g.set_land_rect(100, 0, 101, 99);   // a wall across the sea with a one-cell strait
    for (int x : {100, 101}) {
        const size_t i = g.index(x, 60);
        g.solid[i] = g.land[i] = g.base_land[i] = 0;
        g.set_depth(x, 60, 300.0f);
    }
    for (int y = 30; y < 100; y++) g.set_east_open(y);
    const TestSource sources[] = {{1, 1, 1.0f, 0}, {60, 95, 0.5f, 0}, {250, 20, 0.8f, 600}, {330, 80, 0.3f, 1200}};
    for (int broken = 0; broken <= 1; broken++) {
        SCOPED_TRACE(broken ? "neighbours of a tile ignored" : "the carry-over rule");
        wave_step_check_neighbour_tiles(broken == 0);
        wave_step_tiles_computed(true);
        g_report_differences = broken == 0;
        const bool same = run_side_by_side(g, sources, std::size(sources), broken ? 60 : 160, 50,
                                           {{1, true}, {3, true}, {7, true}, {3, false}, {7, true, true, false}},
                                           nullptr, LateSource{300, 50});
        g_report_differences = true;
        const uint64_t computed = wave_step_tiles_computed(false);
        wave_step_check_neighbour_tiles(true);
        if (broken) {
            EXPECT_FALSE(same) << "a wrong carry-over rule went unnoticed";
            continue;
        }
        EXPECT_TRUE(same);
        // Five production runs of 160 steps over 9 by 33 tiles. The heights ahead of the
        // wave are exactly 0 only where even the smallest float has not reached (about
        // one cell per step until they fall below it), so a good part is computed.
        const uint64_t all = 5ull * 160 * 9 * 33;
        EXPECT_LT(computed, all * 3 / 4) << computed << " of " << all;
    }
}

// Tiles of a sea at rest are carried over, not computed; states that look almost at
// rest must still be computed.
TEST_F(WaveStep, QuietRowsOnlySkippedWhenNothingWouldChange) {
    struct Case {
        const char *what;
        SimSetup setup;
    };
    // Padded row 100 (grid row 20) of a 10 by 40 grid, far from the heights that the
    // side-by-side run places; grid column gx is at row + 80 + gx.
    static const size_t row = 100 * 170 + 80;
    const Case cases[] = {
        {"velocity without height", [](TsunamiSim &s) { s.vel[row + 2] = 0.01f; }},
        {"a trough in the row beside", [](TsunamiSim &s) { s.eta[row + 170 + 5] = -0.01f; }},
        {"a negative zero", [](TsunamiSim &s) { s.eta[row + 6] = -0.0f; }},
        {"a wall marker below 100 m", [](TsunamiSim &s) { s.eta[row + 7] = 75.0f; }},
        {"a current height left over", [](TsunamiSim &s) { s.cur[s.nx + 20 * s.nx + 3] = 0.5f; }},
        {"a maximum on a wall", [](TsunamiSim &s) {
             s.eta[row + 8] = 100.0f;
             s.max[s.nx + 20 * s.nx + 8] = 0.5f;
         }},
    };
    WaveTestGrid g(10, 40);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        run_side_by_side(g, nullptr, 0, 3, 0, {{1, true}, {3, false}}, c.setup);
    }
}

// Shared work and per-worker jobs alternate on the same pool, as a step and a reset
// do: every unit of shared work is done exactly once, and a per-worker job still
// reaches every worker once, even right after shared work that late workers skipped.
// The pool's zeroing skips pages that are zero already: every byte of the range must
// still end up zero, whatever its alignment and length, and nothing outside it changes.
TEST_F(WaveStep, PoolZeroClearsEveryByteOfTheRangeOnly) {
    set_wave_step_threads(5);
    for (size_t bytes : {(size_t)1, (size_t)4095, (size_t)70000, ((size_t)3 << 20) + 13}) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes");
        std::vector<unsigned char> buffer(bytes + 8192 + 16, 0xAB);
        unsigned char *p = buffer.data() + 4096 + 5;   // not on a page boundary
        std::vector<size_t> marks = {0, bytes - 1, bytes / 2};
        for (size_t i = 4096; i < bytes; i += 4096 * 37) marks.insert(marks.end(), {i - 1, i, i + 1});
        memset(p, 0, bytes);
        for (size_t i : marks)
            if (i < bytes) p[i] = 7;
        wave_pool_zero(p, bytes);
        size_t nonzero = 0;
        for (size_t i = 0; i < bytes; i++) nonzero += p[i] != 0;
        EXPECT_EQ(nonzero, 0u);
        EXPECT_EQ(p[-1], 0xAB);
        EXPECT_EQ(p[bytes], 0xAB);
    }
}

TEST_F(WaveStep, PoolSharedWorkAndPerWorkerJobsAlternate) {
    struct Work {
        std::atomic<int> next{0};
        std::atomic<int> done[64];
        std::atomic<int> ran[32];
    };
    static Work w;
    set_wave_step_threads(9);
    const int workers = wave_pool_workers();
    ASSERT_EQ(workers, 9);
    for (int round = 0; round < 300; round++) {
        w.next = 0;
        for (auto &d : w.done) d = 0;
        for (auto &r : w.ran) r = 0;
        wave_pool_run_shared(
            [](void *, int, int) {
                for (int u; (u = w.next.fetch_add(1)) < 64;) w.done[u].fetch_add(1);
            },
            nullptr);
        for (int u = 0; u < 64; u++) ASSERT_EQ(w.done[u].load(), 1) << "round " << round << ", unit " << u;
        wave_pool_run([](void *, int worker, int) { w.ran[worker].fetch_add(1); }, nullptr);
        for (int k = 0; k < workers; k++) ASSERT_EQ(w.ran[k].load(), 1) << "round " << round << ", worker " << k;
    }
}

// A child forked while the pool runs (as death tests do) steps on its own thread and
// exits without waiting for workers it does not have.
TEST_F(WaveStep, ForkedChildStepsAndExits) {
    WaveTestGrid g(8, 8);
    WaveTestSim s(&g.grid);
    set_wave_step_threads(4);
    s.sim.eta[s.pidx(4, 4)] = 1.0f;
    EXPECT_EXIT(
        {
            simulate_one_step(&g.grid, &s.sim, 15);
            exit(s.sim.eta[s.pidx(4, 4)] < 1.0f ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST_F(WaveStep, StepWithoutTablesFallsBackToPlain) {
    WaveTestGrid g(8, 8);
    WaveTestSim a(&g.grid), b(&g.grid);
    wave_step_free_tables(&b.sim);
    a.sim.eta[a.pidx(4, 4)] = b.sim.eta[b.pidx(4, 4)] = 1.0f;
    for (int t = 15; t <= 150; t += 15) {
        simulate_one_step(&g.grid, &a.sim, t);
        simulate_one_step(&g.grid, &b.sim, t);
    }
    EXPECT_EQ(memcmp(a.sim.eta, b.sim.eta, a.sim.padded_cells * 4), 0);
    EXPECT_EQ(memcmp(a.sim.vel, b.sim.vel, a.sim.padded_cells * 4), 0);
}

}  // namespace
