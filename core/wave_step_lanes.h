/*
 * The vector kernels of the production wave step, written once over a lane type L:
 * the flux pass over a span of a row and the statistics pass over a row's grid cells.
 *
 * core/wave_step_fast.cpp includes this file twice, each time inside a namespace that
 * defines its own `Lanes` (eight lanes of AVX2, sixteen of AVX-512) and inside that
 * width's target region, so each copy is compiled for its instruction set and no
 * other: a template instantiated from ordinary code would be compiled for the
 * baseline processor and could not use the wider registers at all. Hence no include
 * guard, and nothing here but the two kernels.
 *
 * What L provides, per lane: float vectors F, 32-bit integer vectors I and lane masks
 * M; loads and stores; add, sub, mul, div, max and abs; the ordered comparisons lt, gt,
 * ge, le and the unordered neq; masks of flag bits; select(m, no, yes) (yes where m
 * is set); select_load, masked_add and store_selected, which read, add or write only
 * the chosen lanes; store_changed, which writes a vector only where it differs from
 * what memory holds. The kernels only ever choose between values per lane with these,
 * never reassociate, so every width gives the bits of the scalar step.
 *
 * Needs StepJob, finish_grid_cell and the step's constants from the including file.
 */

template <class L>
inline typename L::F by_coupling_divisor(typename L::F h) {
    const typename L::F r = L::set1(WAVE_COUPLING_DIVISOR_RECIPROCAL), d = L::set1(WAVE_COUPLING_DIVISOR);
    const typename L::F q = L::mul(h, r);
    return L::fmadd(L::fnmadd(q, d, h), r, q);
}

// Coupling coefficient of the edges between cells of capped depths dc and dk, with the
// operations of wave_limited_coupling_coefficient(wave_open_coupling_depth(dk, dc),
// limit). Every capped depth lies in [1, 7000] m, so their product rounds to a value in
// [1, 7000^2] (both ends exact) and its square root to one in [1, 7000]: the clamps of
// wave_open_coupling_depth never change it and are left out. The limit is the min of
// ordered values (never a NaN), and the division is wave_by_coupling_divisor's, which
// gives the quotient's bits for every coupling depth.
template <class L>
inline typename L::F edge_coefficient(typename L::F dk, typename L::F dc, typename L::F limit) {
    return L::min(by_coupling_divisor<L>(L::sqrt(L::mul(dk, dc))), limit);
}

// One of the eight neighbour terms of the flux sum: ((v - e) * w) * coefficient, with
// v and the coefficient those of the neighbour where it is open, else the ghost value
// and the blocked coefficient.
template <class L>
inline void flux_term(typename L::F &sum, typename L::I f, uint32_t k, const float *in_k, const float *depth_k,
                      bool diagonal, typename L::F e, typename L::F ghost, typename L::F cb, typename L::F dc,
                      typename L::F limit) {
    const typename L::F ek = L::load(in_k);
    const typename L::M open = L::m_and(L::flag(f, 1u << k), L::lt(ek, L::set1(SIM_WALL_THRESHOLD_M)));
    const typename L::F v = L::select(open, ghost, ek);
    const typename L::F coef = L::select(open, cb, edge_coefficient<L>(L::load(depth_k), dc, limit));
    typename L::F d = L::sub(v, e);
    if (diagonal) d = L::mul(d, L::set1(WAVE_DIAGONAL_WEIGHT));
    sum = L::add(sum, L::mul(d, coef));
}

// Flux update of columns [px, px_end) of the row starting at padded cell row (all of
// them have their eight neighbours inside the padded area), L::N columns at a time;
// returns the first column it did not do. damping holds the row's factors by column.
template <class L>
size_t flux_span(const StepJob &j, size_t row, size_t px, size_t px_end, const float *damping, float row_factor,
                 const RowLimits &lim) {
    using F = typename L::F;
    using I = typename L::I;
    using M = typename L::M;
    const WaveStepTables *tb = j.tb;
    const float *in = j.in;
    float *out = j.out;
    float *vel = j.sim->vel;
    const float *depth = tb->coupling_depth;
    const ptrdiff_t pw = (ptrdiff_t)j.sim->pw;
    const F fifty = L::set1(SIM_WALL_THRESHOLD_M);
    const F hundred = L::set1(SIM_WALL_ETA_M);
    const F zero = L::zero();
    const F keep = L::set1(j.keep);
    const F factor = L::set1(row_factor);
    const F before = L::set1(lim.before), same = L::set1(lim.same), after = L::set1(lim.after);
    const uint32_t coast_bit = j.absorb ? WAVE_FLAG_COAST : 0;

    for (; px + L::N <= px_end; px += L::N) {
        const size_t c = row + px;
        const F e = L::load(in + c);
        const I f = L::load_flags(tb->flags + c);
        if (L::all(L::flag(f, WAVE_FLAG_WALL))) {   // land: the wall marker whatever the neighbours do
            L::store(out + c, hundred);
            L::store(vel + c, zero);
            continue;
        }
        const M coast = coast_bit ? L::flag(f, coast_bit) : L::none();
        const F ghost = L::select(coast, e, L::mul(e, keep));
        const F dc = L::load(depth + c);
        // wave_blocked_coupling_depth of a capped depth is the depth itself
        const F cb = L::min(by_coupling_divisor<L>(dc), same);
        F sum = zero;
        flux_term<L>(sum, f, 0, in + c - pw - 1, depth + c - pw - 1, true, e, ghost, cb, dc, before);
        flux_term<L>(sum, f, 1, in + c - pw, depth + c - pw, false, e, ghost, cb, dc, before);
        flux_term<L>(sum, f, 2, in + c - pw + 1, depth + c - pw + 1, true, e, ghost, cb, dc, before);
        flux_term<L>(sum, f, 3, in + c - 1, depth + c - 1, false, e, ghost, cb, dc, same);
        flux_term<L>(sum, f, 4, in + c + 1, depth + c + 1, false, e, ghost, cb, dc, same);
        flux_term<L>(sum, f, 5, in + c + pw - 1, depth + c + pw - 1, true, e, ghost, cb, dc, after);
        flux_term<L>(sum, f, 6, in + c + pw, depth + c + pw, false, e, ghost, cb, dc, after);
        flux_term<L>(sum, f, 7, in + c + pw + 1, depth + c + pw + 1, true, e, ghost, cb, dc, after);
        sum = L::mul(sum, factor);

        const F k = L::load(damping + px);
        const F vn = L::mul(L::add(L::load(vel + c), sum), k);
        const F en = L::mul(L::add(e, vn), k);
        const M wall = L::m_or(L::flag(f, WAVE_FLAG_WALL), L::ge(e, fifty));
        L::store(out + c, L::select(wall, en, hundred));
        L::store(vel + c, L::select(wall, vn, zero));
    }
    return px;
}

// Sources, statistics and arrivals of the grid cells of one row, padded cells
// [c, c + count) with grid indices from gi, L::N cells at a time; returns how many it
// did. Sources are brought in lane by lane with the same operations as
// wave_inject_source, so a source costs the same whether it is rising, done or waiting
// for its delay; only the block holding the damping point goes cell by cell.
template <class L>
size_t finish_span(const StepJob &j, size_t c, size_t gi, size_t count) {
    using F = typename L::F;
    using I = typename L::I;
    using M = typename L::M;
    TsunamiSim *sim = j.sim;
    const WaveStepTables *tb = j.tb;
    const F fifty = L::set1(SIM_WALL_THRESHOLD_M);
    const F zero = L::zero();
    const I zero_i = L::set1_i(0);
    const F one = L::set1(1.0f);
    const F three = L::set1(3.0f);
    const F min_delta = L::set1(WAVE_SOURCE_MIN_DELTA_M);
    const F threshold = L::set1(SIM_ARRIVAL_THRESHOLD_M);
    const F t_f = L::set1((float)j.t);
    const F ramp = L::set1(j.ramp_s);
    const I t_i = L::set1_i(j.t);
    const bool sources = j.t != 0;
    const size_t nx = sim->nx;
    size_t gx = gi % nx;   // the cells are all in one grid row
    const float *shore_max = tb->shore_block_max + (gi / nx) * tb->shore_blocks;
    size_t i = 0;
    for (; i + L::N <= count; i += L::N, c += L::N, gi += L::N, gx += L::N) {
        const size_t si = sim->nx + gi;
        if (j.damping_cell >= (int64_t)gi && j.damping_cell < (int64_t)(gi + L::N)) {
            for (int l = 0; l < L::N; l++) finish_grid_cell(j, c + l, gi + l);
            continue;
        }
        const F e = L::load(j.in + c);
        const I f = L::load_flags(tb->flags + c);
        const M wall = L::m_or(L::flag(f, WAVE_FLAG_WALL), L::ge(e, fifty));
        F en = L::load(j.out + c);

        if (sources) {
            const F height = L::load(sim->src_height_m + gi);
            const M has = L::m_andnot(wall, L::neq(height, zero));
            if (L::any(has)) {
                const F delay = L::to_float(L::load_i(sim->src_delay_s + gi));
                const F frac = L::div(L::sub(t_f, delay), ramp);
                F target = L::mul(height, L::mul(L::mul(frac, frac), L::sub(three, L::add(frac, frac))));
                target = L::select(L::ge(frac, one), target, height);
                target = L::select(L::le(frac, zero), target, zero);
                const F injected = L::load(sim->src_injected_m + gi);
                const F delta = L::sub(target, injected);
                const M due = L::m_and(has, L::gt(L::abs(delta), min_delta));
                if (L::any(due)) {
                    en = L::masked_add(en, due, delta);
                    L::store(j.out + c, en);
                    L::store_selected(sim->src_injected_m + gi, due, injected, target);
                }
            }
        }
        L::store(sim->cur + si, L::select(wall, en, zero));

        const F pos = L::max(en, zero);   // 0 for a negative height or NaN
        const F mx = L::load(sim->max + si);
        const F new_max = L::select(wall, L::select(L::gt(pos, mx), mx, pos), zero);
        L::store_changed(sim->max + si, mx, new_max);

        const I arr = L::load_i(sim->arrival + si);
        const M waiting = L::m_andnot(wall, L::m_and(L::eq_i(arr, zero_i), L::gt(pos, zero)));
        I new_arr = L::select_i(wall, arr, zero_i);
        if (L::any(waiting)) {
            // The bound of the runs the lanes lie in first (see shore_block_max): where
            // it keeps every product below the threshold, nothing arrives.
            const size_t b0 = gx / WAVE_SHORE_BLOCK, b1 = (gx + L::N - 1) / WAVE_SHORE_BLOCK;
            const float m0 = shore_max[b0], m1 = shore_max[b1];
            const F bound = L::set1(m1 > m0 ? m1 : m0);
            if (!(m0 == m0 && m1 == m1) ||
                L::any(L::m_and(waiting, L::ge(L::mul(pos, bound), threshold)))) {
                const F shore = L::load(tb->shore_factor + gi);
                const M arrived = L::m_and(waiting, L::ge(L::mul(pos, shore), threshold));
                new_arr = L::select_i(arrived, new_arr, t_i);
            }
        }
        L::store_changed_i(sim->arrival + si, arr, new_arr);
    }
    return i;
}
