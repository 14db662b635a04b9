/*
 * The production wave step: the same scheme as the plain step, driven by the tables of
 * core/wave_step_tables.h, with rows handed out in small blocks to the thread pool and
 * a vector kernel for the bulk of every row: sixteen lanes (AVX-512) where the
 * processor has them, eight (AVX2) for what is left and on older processors. Both
 * widths are one kernel, core/wave_step_lanes.h, over the lane types defined below.
 *
 * Bit identity with the plain step rests on three things: each cell reads only
 * eta_prev and its own vel, so the split of rows over threads cannot matter; every
 * expression is evaluated with the same single-precision operations in the same order (the eight
 * terms summed from 0 in neighbour order, vel added last); and the vector kernel only
 * selects between candidate values per lane, it never reassociates. Sources are
 * brought in lane by lane with the operations of wave_inject_source, so blocks with
 * sources (rising, done or still waiting) stay on the vector path. The frame of the
 * padded area, row tails and the block of the local damping point take the scalar
 * path, which uses the same tables.
 *
 * Rows where the sea is still exactly at rest are carried over instead of computed
 * (see the quiet-row test below); a row qualifies only when computing it would give
 * the same bits.
 *
 * Instead of copying eta into eta_prev the step exchanges the two buffers and writes
 * every padded cell of the new eta. It allocates nothing.
 */
#include "core/wave_step_tables.h"

#include "core/wave_step_internal.h"
#include "core/wave_step_pool.h"

#include <atomic>
#include <cstring>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#define WAVE_HAVE_AVX2_KERNEL 1
#include <immintrin.h>
#endif

namespace {

struct StepJob {
    const TsunamiGrid *grid;
    TsunamiSim *sim;
    const WaveStepTables *tb;
    const float *in;   // eta_prev
    float *out;        // eta
    int t;
    bool absorb;
    float keep;
    float ramp_s;
    bool vector;
    bool wide;   // the sixteen-lane kernels (only with vector)
    int64_t damping_cell;   // grid index of the locally damped cell, -1 when the grid has none
    WaveStepTables *tiles;  // the tiles' states (the same tables as tb)
    int parity;             // tiles->tile_rest[parity] describes eta_prev, the other one eta
    bool use_rest;          // tiles at rest may be carried over
    bool track_rest;        // work out which tiles are at rest after the step
    std::atomic<uint64_t> *counted;   // tiles computed, when wanted
    std::atomic<uint32_t> *next_block;   // next row of tiles to hand out
};

std::atomic<int> g_vector_kernel{-1};   // -1: not decided yet; atomic: runs on several threads step at once
std::atomic<int> g_wide_kernel{-1};     // -1: not decided yet

bool cpu_has_wide_kernel() {
#ifdef WAVE_HAVE_AVX2_KERNEL
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
#else
    return false;
#endif
}

bool cpu_has_vector_kernel() {
#ifdef WAVE_HAVE_AVX2_KERNEL
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

// Coupling limits of the edges of padded row py: to the row before, within the row and
// to the row after.
struct RowLimits {
    float before, same, after;
};

inline RowLimits row_limits(const WaveStepTables *tb, uint32_t py) {
    RowLimits l;
    l.same = tb->limit_row[py];
    l.before = py > 0 ? tb->limit_next[py - 1] : l.same;
    l.after = tb->limit_next[py];
    return l;
}

// New eta and vel of padded cell c from the old state, sources and statistics aside.
inline void flux_cell(const StepJob &j, size_t c, float damping, float row_factor, const RowLimits &lim) {
    const WaveStepTables *tb = j.tb;
    TsunamiSim *sim = j.sim;
    const uint16_t f = tb->flags[c];
    const float e = j.in[c];
    if ((f & WAVE_FLAG_WALL) || e >= SIM_WALL_THRESHOLD_M) {
        j.out[c] = SIM_WALL_ETA_M;
        sim->vel[c] = 0.0f;
        return;
    }
    const size_t pw = sim->pw;
    const float ghost = (j.absorb && (f & WAVE_FLAG_COAST)) ? e * j.keep : e;
    const float *depth = tb->coupling_depth;
    const float dc = depth[c];
    const float cb = wave_limited_coupling_coefficient(wave_blocked_coupling_depth(dc), lim.same);
    const size_t nb[8] = {c - pw - 1, c - pw, c - pw + 1, c - 1, c + 1, c + pw - 1, c + pw, c + pw + 1};
    float sum = 0.0f;
    for (int k = 0; k < 8; k++) {
        float v = ghost, coef = cb;
        if (f & (1u << k)) {
            const float ek = j.in[nb[k]];
            if (ek < SIM_WALL_THRESHOLD_M) {
                v = ek;
                const float limit = k < 3 ? lim.before : (k < 5 ? lim.same : lim.after);
                coef = wave_limited_coupling_coefficient(wave_open_coupling_depth(depth[nb[k]], dc), limit);
            }
        }
        float d = v - e;
        if (k == 0 || k == 2 || k == 5 || k == 7) d = d * WAVE_DIAGONAL_WEIGHT;
        sum += d * coef;
    }
    sum = sum * row_factor;
    const float vn = (sim->vel[c] + sum) * damping;
    j.out[c] = (e + vn) * damping;
    sim->vel[c] = vn;
}

// Sources, the local damping point and the statistics of the grid cell (gi) at padded c.
inline void finish_grid_cell(const StepJob &j, size_t c, size_t gi) {
    TsunamiSim *sim = j.sim;
    const size_t si = sim->nx + gi;
    if ((j.tb->flags[c] & WAVE_FLAG_WALL) || j.in[c] >= SIM_WALL_THRESHOLD_M) {
        sim->cur[si] = 0.0f;
        sim->max[si] = 0.0f;
        sim->arrival[si] = 0;
        return;
    }
    float eta_new = wave_inject_source(j.out[c], j.t, sim->src_height_m[gi], sim->src_delay_s[gi],
                                       &sim->src_injected_m[gi], j.ramp_s);
    if ((int64_t)gi == j.damping_cell) {
        eta_new *= SIM_DAMPING_POINT_FACTOR;
        sim->vel[c] *= SIM_DAMPING_POINT_FACTOR;
    }
    j.out[c] = eta_new;
    sim->cur[si] = eta_new;
    const float pos = eta_new > 0.0f ? eta_new : 0.0f;
    if (pos > sim->max[si]) sim->max[si] = pos;
    if (sim->arrival[si] == 0 && pos > 0.0f && pos * j.tb->shore_factor[gi] >= SIM_ARRIVAL_THRESHOLD_M)
        sim->arrival[si] = j.t;
}

#ifdef WAVE_HAVE_AVX2_KERNEL

// Target regions: every function defined between a begin and its end is compiled for
// that instruction set.
#if defined(__clang__)
#define WAVE_TARGET_AVX2_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2,fma\"))), apply_to = function)")
#define WAVE_TARGET_AVX512_BEGIN \
    _Pragma("clang attribute push(__attribute__((target(\"avx512f,avx512bw,avx512vl,avx2,fma\"))), apply_to = function)")
#define WAVE_TARGET_END _Pragma("clang attribute pop")
#else
#define WAVE_TARGET_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,fma\")")
#define WAVE_TARGET_AVX512_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx512f,avx512bw,avx512vl,avx2,fma\")")
#define WAVE_TARGET_END _Pragma("GCC pop_options")
#endif

WAVE_TARGET_AVX2_BEGIN
namespace lanes8 {

// Eight lanes of AVX2; a lane mask is a float vector of all-ones or all-zeros lanes.
struct Lanes {
    static constexpr int N = 8;
    using F = __m256;
    using I = __m256i;
    using M = __m256;
    static F load(const float *p) { return _mm256_loadu_ps(p); }
    static void store(float *p, F v) { _mm256_storeu_ps(p, v); }
    static F set1(float x) { return _mm256_set1_ps(x); }
    static F zero() { return _mm256_setzero_ps(); }
    static F add(F a, F b) { return _mm256_add_ps(a, b); }
    static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F div(F a, F b) { return _mm256_div_ps(a, b); }
    static F max(F a, F b) { return _mm256_max_ps(a, b); }   // b where either is not a number
    static F min(F a, F b) { return _mm256_min_ps(a, b); }   // b where either is not a number
    static F sqrt(F a) { return _mm256_sqrt_ps(a); }
    static F fmadd(F a, F b, F c) { return _mm256_fmadd_ps(a, b, c); }     // a * b + c, rounded once
    static F fnmadd(F a, F b, F c) { return _mm256_fnmadd_ps(a, b, c); }   // c - a * b, rounded once
    static F abs(F a) { return _mm256_and_ps(a, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff))); }
    static M lt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    static M gt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    static M ge(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
    static M le(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
    static M neq(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ); }
    static M m_and(M a, M b) { return _mm256_and_ps(a, b); }
    static M m_or(M a, M b) { return _mm256_or_ps(a, b); }
    static M m_andnot(M a, M b) { return _mm256_andnot_ps(a, b); }   // b and not a
    static M none() { return _mm256_setzero_ps(); }
    static bool any(M m) { return _mm256_movemask_ps(m) != 0; }
    static bool all(M m) { return _mm256_movemask_ps(m) == 0xff; }
    static F select(M m, F no, F yes) { return _mm256_blendv_ps(no, yes, m); }
    static F select_load(M m, F no, const float *p) { return _mm256_blendv_ps(no, _mm256_loadu_ps(p), m); }
    static F masked_add(F a, M m, F b) { return _mm256_blendv_ps(a, _mm256_add_ps(a, b), m); }
    static void store_selected(float *p, M m, F old, F v) { _mm256_storeu_ps(p, _mm256_blendv_ps(old, v, m)); }
    static void store_changed(float *p, F old, F v) {
        const __m256i same = _mm256_cmpeq_epi32(_mm256_castps_si256(v), _mm256_castps_si256(old));
        if (_mm256_movemask_epi8(same) != -1) _mm256_storeu_ps(p, v);
    }
    static I load_flags(const uint16_t *p) { return _mm256_cvtepu16_epi32(_mm_loadu_si128((const __m128i *)p)); }
    static M flag(I f, uint32_t bit) {
        const __m256i b = _mm256_set1_epi32((int)bit);
        return _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(f, b), b));
    }
    static I load_i(const int32_t *p) { return _mm256_loadu_si256((const __m256i *)p); }
    static I set1_i(int32_t x) { return _mm256_set1_epi32(x); }
    static F to_float(I a) { return _mm256_cvtepi32_ps(a); }
    static M eq_i(I a, I b) { return _mm256_castsi256_ps(_mm256_cmpeq_epi32(a, b)); }
    static I select_i(M m, I no, I yes) { return _mm256_blendv_epi8(no, yes, _mm256_castps_si256(m)); }
    static void store_changed_i(int32_t *p, I old, I v) {
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(v, old)) != -1) _mm256_storeu_si256((__m256i *)p, v);
    }
};

#include "core/wave_step_lanes.h"

size_t flux(const StepJob &j, size_t row, size_t px, size_t px_end, const float *damping, float row_factor,
            const RowLimits &lim) {
    return flux_span<Lanes>(j, row, px, px_end, damping, row_factor, lim);
}
size_t finish(const StepJob &j, size_t c, size_t gi, size_t count) { return finish_span<Lanes>(j, c, gi, count); }

}  // namespace lanes8
WAVE_TARGET_END

WAVE_TARGET_AVX512_BEGIN
namespace lanes16 {

// Sixteen lanes of AVX-512; a lane mask is a mask register.
struct Lanes {
    static constexpr int N = 16;
    using F = __m512;
    using I = __m512i;
    using M = __mmask16;
    static F load(const float *p) { return _mm512_loadu_ps(p); }
    static void store(float *p, F v) { _mm512_storeu_ps(p, v); }
    static F set1(float x) { return _mm512_set1_ps(x); }
    static F zero() { return _mm512_setzero_ps(); }
    static F add(F a, F b) { return _mm512_add_ps(a, b); }
    static F sub(F a, F b) { return _mm512_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm512_mul_ps(a, b); }
    static F div(F a, F b) { return _mm512_div_ps(a, b); }
    static F max(F a, F b) { return _mm512_max_ps(a, b); }   // b where either is not a number
    static F min(F a, F b) { return _mm512_min_ps(a, b); }   // b where either is not a number
    static F sqrt(F a) { return _mm512_sqrt_ps(a); }
    static F fmadd(F a, F b, F c) { return _mm512_fmadd_ps(a, b, c); }     // a * b + c, rounded once
    static F fnmadd(F a, F b, F c) { return _mm512_fnmadd_ps(a, b, c); }   // c - a * b, rounded once
    static F abs(F a) { return _mm512_abs_ps(a); }
    static M lt(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_LT_OQ); }
    static M gt(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_GT_OQ); }
    static M ge(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_GE_OQ); }
    static M le(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_LE_OQ); }
    static M neq(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_NEQ_UQ); }
    static M m_and(M a, M b) { return (M)(a & b); }
    static M m_or(M a, M b) { return (M)(a | b); }
    static M m_andnot(M a, M b) { return (M)(~a & b); }   // b and not a
    static M none() { return 0; }
    static bool any(M m) { return m != 0; }
    static bool all(M m) { return m == 0xffff; }
    static F select(M m, F no, F yes) { return _mm512_mask_blend_ps(m, no, yes); }
    static F select_load(M m, F no, const float *p) { return _mm512_mask_loadu_ps(no, m, p); }
    static F masked_add(F a, M m, F b) { return _mm512_mask_add_ps(a, m, a, b); }
    static void store_selected(float *p, M m, F, F v) { _mm512_mask_storeu_ps(p, m, v); }
    static void store_changed(float *p, F old, F v) {
        const M changed = _mm512_cmpneq_epi32_mask(_mm512_castps_si512(v), _mm512_castps_si512(old));
        if (changed) _mm512_mask_storeu_ps(p, changed, v);
    }
    static I load_flags(const uint16_t *p) { return _mm512_cvtepu16_epi32(_mm256_loadu_si256((const __m256i *)p)); }
    static M flag(I f, uint32_t bit) { return _mm512_test_epi32_mask(f, _mm512_set1_epi32((int)bit)); }
    static I load_i(const int32_t *p) { return _mm512_loadu_si512(p); }
    static I set1_i(int32_t x) { return _mm512_set1_epi32(x); }
    static F to_float(I a) { return _mm512_cvtepi32_ps(a); }
    static M eq_i(I a, I b) { return _mm512_cmpeq_epi32_mask(a, b); }
    static I select_i(M m, I no, I yes) { return _mm512_mask_blend_epi32(m, no, yes); }
    static void store_changed_i(int32_t *p, I old, I v) {
        const M changed = _mm512_cmpneq_epi32_mask(v, old);
        if (changed) _mm512_mask_storeu_epi32(p, changed, v);
    }
};

#include "core/wave_step_lanes.h"

size_t flux(const StepJob &j, size_t row, size_t px, size_t px_end, const float *damping, float row_factor,
            const RowLimits &lim) {
    return flux_span<Lanes>(j, row, px, px_end, damping, row_factor, lim);
}
size_t finish(const StepJob &j, size_t c, size_t gi, size_t count) { return finish_span<Lanes>(j, c, gi, count); }

}  // namespace lanes16
WAVE_TARGET_END

#endif

// Columns [x0, x1) of padded row py.
void step_row_span(const StepJob &j, uint32_t py, uint32_t x0, uint32_t x1) {
    const TsunamiSim *sim = j.sim;
    const uint32_t pw = sim->pw, pad = sim->pad;
    const size_t row = (size_t)py * pw;
    const int gy = (int)py - (int)pad;
    const bool grid_row = gy >= 0 && gy < (int)sim->ny;
    const uint32_t dy = wave_border_distance(sim, (int)pad, (int)py);
    const float *damping = j.tb->damping + (size_t)dy * pw;   // indexed by px
    const float factor = j.tb->row_factor[py];
    const RowLimits lim = row_limits(j.tb, py);

    size_t px = x0;
    if (py == 0 || py + 1 == sim->ph) {
        for (; px < x1; px++) flux_cell(j, row + px, damping[px], factor, lim);
    } else {
        if (px == 0) flux_cell(j, row, damping[0], factor, lim), px = 1;
        const size_t inner_end = x1 < pw - 1 ? x1 : pw - 1;   // the last column has no eastern neighbour
#ifdef WAVE_HAVE_AVX2_KERNEL
        if (j.wide) px = lanes16::flux(j, row, px, inner_end, damping, factor, lim);
        if (j.vector) px = lanes8::flux(j, row, px, inner_end, damping, factor, lim);
#endif
        for (; px < x1; px++) flux_cell(j, row + px, damping[px], factor, lim);
    }
    if (!grid_row) return;

    const uint32_t g0 = x0 > pad ? x0 - pad : 0;
    const uint32_t g1 = x1 - pad < sim->nx ? (x1 > pad ? x1 - pad : 0) : sim->nx;
    if (g0 >= g1) return;
    const size_t c = row + pad + g0;
    const size_t gi = (size_t)gy * sim->nx + g0;
    const size_t count = g1 - g0;
    size_t done = 0;
#ifdef WAVE_HAVE_AVX2_KERNEL
    if (j.vector) {
        done = j.wide ? lanes16::finish(j, c, gi, count) : 0;
        done += lanes8::finish(j, c + done, gi + done, count - done);
    }
#endif
    for (; done < count; done++) finish_grid_cell(j, c + done, gi + done);
}

// Tiles at rest. Until the wave reaches it the sea is exactly at rest; a tile of
// WAVE_TILE_ROWS by WAVE_TILE_COLS padded cells is then carried over instead of
// computed when computing it would give the same bits: every cell of it is +0
// (height, velocity, current height and maximum, no arrival) or a wall marker of
// exactly 100 m with velocity 0, so is every cell of the eight tiles around it (a
// neighbour at 0 or at the wall marker pulls nothing), and no grid cell of it holds a
// source (a source waiting for its delay is found again at every step). The state of
// every tile after a step is worked out by the step itself from what it wrote, so a
// resting tile costs nothing but the test of its neighbours' states.

inline uint32_t float_bits(float v) {
    uint32_t b;
    memcpy(&b, &v, 4);
    return b;
}

bool all_zero_bits(const void *p, size_t n4) {
    const uint32_t *q = static_cast<const uint32_t *>(p);
    uint32_t acc = 0;
    for (size_t i = 0; i < n4; i++) acc |= q[i];
    return acc == 0;
}

bool rest_heights(const float *p, size_t n) {
    const uint32_t wall = float_bits(SIM_WALL_ETA_M);
    bool ok = true;
    for (size_t i = 0; i < n; i++) {
        const uint32_t b = float_bits(p[i]);
        ok &= (b == 0u) | (b == wall);
    }
    return ok;
}

bool g_skip_quiet_rows = true;
bool g_check_neighbour_tiles = true;
bool g_count_tiles = false;
std::atomic<uint64_t> g_tiles_computed{0};

struct TileSpan {
    uint32_t x0, x1, g0, g1;   // padded columns, and the grid columns among them
};

TileSpan tile_span(const TsunamiSim *sim, uint32_t tc) {
    TileSpan s;
    s.x0 = tc * WAVE_TILE_COLS;
    s.x1 = s.x0 + WAVE_TILE_COLS < sim->pw ? s.x0 + WAVE_TILE_COLS : sim->pw;
    const uint32_t pad = sim->pad;
    s.g0 = s.x0 > pad ? s.x0 - pad : 0;
    s.g1 = s.x1 > pad ? (s.x1 - pad < sim->nx ? s.x1 - pad : sim->nx) : 0;
    return s;
}

// Whether the tile's state in eta (h) and the other arrays is at rest.
bool tile_at_rest(const StepJob &j, const float *h, uint32_t y0, uint32_t y1, const TileSpan &s) {
    const TsunamiSim *sim = j.sim;
    for (uint32_t py = y0; py < y1; py++) {
        const size_t row = (size_t)py * sim->pw;
        if (!rest_heights(h + row + s.x0, s.x1 - s.x0) || !all_zero_bits(sim->vel + row + s.x0, s.x1 - s.x0))
            return false;
        const int gy = (int)py - (int)sim->pad;
        if (gy < 0 || gy >= (int)sim->ny || s.g0 >= s.g1) continue;
        const size_t si = sim->nx + (size_t)gy * sim->nx + s.g0;
        const size_t n = s.g1 - s.g0;
        if (!all_zero_bits(sim->cur + si, n) || !all_zero_bits(sim->max + si, n) ||
            !all_zero_bits(sim->arrival + si, n))
            return false;
    }
    return true;
}

bool tile_has_sources(const StepJob &j, uint32_t y0, uint32_t y1, const TileSpan &s) {
    const TsunamiSim *sim = j.sim;
    if (j.t == 0 || s.g0 >= s.g1) return false;
    for (uint32_t py = y0; py < y1; py++) {
        const int gy = (int)py - (int)sim->pad;
        if (gy < 0 || gy >= (int)sim->ny) continue;
        if (!all_zero_bits(sim->src_height_m + (size_t)gy * sim->nx + s.g0, s.g1 - s.g0)) return true;
    }
    return false;
}

// One row of tiles: the rows [y0, y1) of the padded area.
void step_tile_row(const StepJob &j, uint32_t tr) {
    const TsunamiSim *sim = j.sim;
    WaveStepTables *tb = j.tiles;
    const uint32_t tcols = tb->tile_cols, trows = tb->tile_rows, pw = sim->pw;
    const uint32_t y0 = tr * WAVE_TILE_ROWS, y1 = y0 + WAVE_TILE_ROWS < sim->ph ? y0 + WAVE_TILE_ROWS : sim->ph;
    const uint8_t *rest_in = tb->tile_rest[j.parity];
    uint8_t *rest_out = tb->tile_rest[j.parity ^ 1];
    uint8_t *carried = tb->tile_carried + (size_t)tr * tcols;
    const uint8_t *walls = tb->tile_wall + (size_t)tr * tcols;
    const bool skip = j.use_rest;
    auto rest_at = [&](int64_t r, int64_t cidx) {
        if (r < 0 || cidx < 0 || r >= (int64_t)trows || cidx >= (int64_t)tcols) return true;
        return rest_in[(size_t)r * tcols + (size_t)cidx] != 0;
    };
    uint32_t tc = 0;
    while (tc < tcols) {
        // A run of tiles to compute, done row by row so that the vector kernels see
        // long spans; tiles at rest between runs are carried over.
        uint32_t end = tc;
        for (; end < tcols; end++) {
            bool quiet = skip;
            if (walls[end]) {
                // A tile of walls only comes out the same whatever its neighbours and
                // sources do (the wall marker, no velocity, no statistics): once its
                // state is known it is carried over.
                quiet = quiet && rest_at(tr, end);
            } else {
                const int ring = g_check_neighbour_tiles ? 1 : 0;
                for (int dr = -ring; quiet && dr <= ring; dr++)
                    for (int dc = -ring; quiet && dc <= ring; dc++)
                        quiet = rest_at((int64_t)tr + dr, (int64_t)end + dc);
                quiet = quiet && !tile_has_sources(j, y0, y1, tile_span(sim, end));
            }
            if (quiet) {
                if (end == tc) {   // carry this one over and start looking again after it
                    const TileSpan s = tile_span(sim, end);
                    if (!carried[end])
                        for (uint32_t py = y0; py < y1; py++)
                            memcpy(j.out + (size_t)py * pw + s.x0, j.in + (size_t)py * pw + s.x0,
                                   (size_t)(s.x1 - s.x0) * sizeof(float));
                    carried[end] = 1;
                    rest_out[(size_t)tr * tcols + end] = 1;
                    tc++;
                    continue;
                }
                break;
            }
        }
        if (end == tc) continue;
        const uint32_t x0 = tile_span(sim, tc).x0, x1 = tile_span(sim, end - 1).x1;
        for (uint32_t py = y0; py < y1; py++) step_row_span(j, py, x0, x1);
        for (uint32_t k = tc; k < end; k++) {
            carried[k] = 0;
            // A tile of walls is at rest once computed.
            rest_out[(size_t)tr * tcols + k] =
                j.track_rest && (walls[k] || tile_at_rest(j, j.out, y0, y1, tile_span(sim, k)));
        }
        if (j.counted) j.counted->fetch_add(end - tc, std::memory_order_relaxed);
        tc = end;
    }
}

// Workers take rows of tiles as they come free, so a wave that covers only part of the
// sea (the rest being carried over) still keeps every thread busy and they finish
// together.
void step_worker(void *context, int, int) {
    StepJob &j = *static_cast<StepJob *>(context);
    const uint32_t trows = j.tiles->tile_rows;
    for (;;) {
        const uint32_t tr = j.next_block->fetch_add(1, std::memory_order_relaxed);
        if (tr >= trows) return;
        step_tile_row(j, tr);
    }
}

}  // namespace

bool wave_step_skip_quiet_rows(bool enable) {
    g_skip_quiet_rows = enable;
    return enable;
}

bool wave_step_use_wide_vector_kernel(bool enable) {
    g_wide_kernel = enable && cpu_has_wide_kernel();
    return g_wide_kernel;
}

bool wave_step_use_vector_kernel(bool enable) {
    g_vector_kernel = enable && cpu_has_vector_kernel();
    return g_vector_kernel;
}

void wave_step_fast(const TsunamiGrid *grid, TsunamiSim *sim, int t) {
    if (g_vector_kernel < 0) g_vector_kernel = cpu_has_vector_kernel();
    if (g_wide_kernel < 0) g_wide_kernel = cpu_has_wide_kernel();
    std::swap(sim->eta, sim->eta_prev);   // the old eta becomes eta_prev; every cell of eta is rewritten

    StepJob j;
    j.grid = grid;
    j.sim = sim;
    j.tb = sim->step_tables;
    j.in = sim->eta_prev;
    j.out = sim->eta;
    j.t = t;
    j.absorb = coastal_reflection_absorption_enabled(&sim->settings) != 0;
    j.keep = coastal_reflection_keep_per_step(&sim->settings);
    j.ramp_s = source_ramp_seconds(&sim->settings);
    if (!(j.ramp_s >= 1.0f)) j.ramp_s = 1.0f;   // as wave_inject_source clamps it
    j.vector = g_vector_kernel > 0;
    j.wide = j.vector && g_wide_kernel > 0;
    const int damping_x = wave_damping_point_x(grid), damping_y = wave_damping_point_y(grid);
    j.damping_cell = wave_is_damping_point(grid, damping_x, damping_y) ? (int64_t)damping_y * grid->nx + damping_x : -1;
    WaveStepTables *tb = sim->step_tables;
    j.tiles = tb;
    j.parity = tb->tile_parity;
    j.use_rest = g_skip_quiet_rows && tb->tiles_known;
    j.track_rest = g_skip_quiet_rows;
    j.counted = g_count_tiles ? &g_tiles_computed : nullptr;
    std::atomic<uint32_t> next_block{0};
    j.next_block = &next_block;
    if (sim->settings.step_on_calling_thread)
        step_worker(&j, 0, 1);   // a shared job: the one worker takes every block
    else
        wave_pool_run_shared(step_worker, &j);
    tb->tile_parity ^= 1;
    tb->tiles_known = j.track_rest;
}

void wave_step_check_neighbour_tiles(bool check) { g_check_neighbour_tiles = check; }

void wave_step_forget_rest(TsunamiSim *sim) {
    if (sim && sim->step_tables) sim->step_tables->tiles_known = false;
}

uint64_t wave_step_tiles_computed(bool count) {
    g_count_tiles = count;
    return g_tiles_computed.exchange(0);
}
