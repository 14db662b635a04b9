/*
 * Lawson-Hanson non-negative least squares; see nnls.h.
 */
#include "forecast/nnls.h"

#include <algorithm>
#include <cmath>

// The caller's a and b are left alone. The result has n entries, so it is indexed by original
// variable number, not by place in cols.
std::vector<double> least_squares_on_columns(const std::vector<double> &a, size_t m, size_t n,
                                             const std::vector<double> &b, const std::vector<size_t> &cols) {
    const size_t k = cols.size();
    std::vector<double> x(n, 0.0);
    if (k == 0) return x;
    // Column-major copy of the chosen columns, and b, reduced by Householder reflections.
    std::vector<double> q(m * k), r = b;
    for (size_t j = 0; j < k; j++)
        for (size_t i = 0; i < m; i++) q[j * m + i] = a[i * n + cols[j]];
    double scale = 0.0;
    // The largest entry makes the dependence test below relative, so the units of the matrix do
    // not matter.
    for (double v : q) scale = std::max(scale, std::fabs(v));
    std::vector<bool> usable(k, true);
    // With fewer rows than columns only m columns can be reduced; the columns past that keep z =
    // 0.
    const size_t steps = std::min(m, k);
    for (size_t j = 0; j < steps; j++) {
        double *c = &q[j * m];
        double norm = 0.0;
        for (size_t i = j; i < m; i++) norm += c[i] * c[i];
        norm = std::sqrt(norm);
        // What is left of the column below row j is negligible, so earlier columns already explain
        // it. Skipping it also avoids dividing by a zero vnorm2 or a zero diagonal.
        if (norm <= 1e-12 * scale * std::sqrt((double)m)) {
            usable[j] = false;
            continue;
        }
        // Taking the sign opposite to c[j] makes the subtraction add magnitudes, so no digits
        // cancel. Column (3, 4) has norm 5 and alpha -5, giving v = (8, 4); reflecting the column
        // with it yields (-5, 0).
        const double alpha = c[j] > 0 ? -norm : norm;
        c[j] -= alpha;   // v = c - alpha e_j, stored in place
        double vnorm2 = 0.0;
        for (size_t i = j; i < m; i++) vnorm2 += c[i] * c[i];
        auto reflect = [&](double *y) {
            double dot = 0.0;
            for (size_t i = j; i < m; i++) dot += c[i] * y[i];
            const double f = 2.0 * dot / vnorm2;
            for (size_t i = j; i < m; i++) y[i] -= f * c[i];
        };
        for (size_t l = j + 1; l < k; l++) reflect(&q[l * m]);
        // The right-hand side takes the same reflections as the columns, so Q itself need not be
        // stored.
        reflect(r.data());
        // The column's diagonal of R is alpha; keep it where the reflector was.
        for (size_t i = j; i < m; i++) c[i] = i == j ? alpha : c[i];
        c[j] = alpha;
    }
    // Back substitution on the upper triangle R (diagonal alpha_j, above it q[l*m + j]).
    std::vector<double> z(k, 0.0);
    // The test comes before the decrement, so the unsigned index runs from steps - 1 down to 0
    // without wrapping.
    for (size_t jj = steps; jj-- > 0;) {
        if (!usable[jj]) continue;
        double s = r[jj];
        for (size_t l = jj + 1; l < steps; l++) s -= q[l * m + jj] * z[l];
        z[jj] = s / q[jj * m + jj];
    }
    for (size_t j = 0; j < k; j++) x[cols[j]] = z[j];
    return x;
}

// Between outer steps x is non-negative, and exactly 0 outside the passive set. Running out of
// steps therefore still returns a feasible x, with converged left false.
NnlsResult nnls_solve(const std::vector<double> &a, size_t m, size_t n, const std::vector<double> &b) {
    NnlsResult res;
    res.x.assign(n, 0.0);
    std::vector<bool> passive(n, false);
    double scale = 0.0;
    for (double v : a) scale = std::max(scale, std::fabs(v));
    double bscale = 0.0;
    for (double v : b) bscale = std::max(bscale, std::fabs(v));
    // At x = 0 a gradient entry is a sum of m products, each at most scale * bscale, which sets
    // the size of rounding noise. With 2, 3 and 1000 rows the tolerance is 6e-7.
    const double tol = 1e-10 * std::max(1.0, scale * bscale * (double)m);
    auto gradient = [&](std::vector<double> *w) {
        // The residual is rebuilt from b each time, so rounding errors do not pile up over the
        // steps.
        std::vector<double> resid = b;
        for (size_t i = 0; i < m; i++)
            for (size_t j = 0; j < n; j++) resid[i] -= a[i * n + j] * res.x[j];
        w->assign(n, 0.0);
        for (size_t i = 0; i < m; i++)
            for (size_t j = 0; j < n; j++) (*w)[j] += a[i * n + j] * resid[i];
    };
    std::vector<double> w;
    const int max_outer = 3 * (int)n + 3;
    for (res.iterations = 0; res.iterations < max_outer; res.iterations++) {
        gradient(&w);
        // The value n means no candidate was found. On equal gradients the lower index wins.
        size_t best = n;
        for (size_t j = 0; j < n; j++)
            if (!passive[j] && w[j] > tol && (best == n || w[j] > w[best])) best = j;
        if (best == n) {
            res.converged = true;
            break;
        }
        passive[best] = true;
        // Each retry normally drops a variable; the bound covers rounding cases. If the set
        // empties, z is all zero and the loop ends there.
        for (int inner = 0; inner < 3 * (int)n + 3; inner++) {
            std::vector<size_t> cols;
            for (size_t j = 0; j < n; j++)
                if (passive[j]) cols.push_back(j);
            const std::vector<double> z = least_squares_on_columns(a, m, n, b, cols);
            bool all_positive = true;
            for (size_t j : cols) all_positive = all_positive && z[j] > 0.0;
            if (all_positive) {
                res.x = z;
                break;
            }
            // Step from x towards z until the first passive variable reaches zero.
            double alpha = 1.0;
            // The variable that hits zero first limits the step. Going from 2 to -2 allows 0.5 and
            // from 1 to -3 allows 0.25, so alpha is 0.25 and the two become 1 and 0.
            for (size_t j : cols)
                if (z[j] <= 0.0) alpha = std::min(alpha, res.x[j] / (res.x[j] - z[j]));
            for (size_t j : cols) {
                res.x[j] += alpha * (z[j] - res.x[j]);
                // Rounding can leave a trace where the step should land on zero, so tiny values
                // are set to exactly 0 as the variable leaves the set.
                if (res.x[j] <= 1e-15 * std::max(1.0, std::fabs(z[j]))) {
                    res.x[j] = 0.0;
                    passive[j] = false;
                }
            }
        }
    }
    double rr = 0.0;
    for (size_t i = 0; i < m; i++) {
        double s = -b[i];
        for (size_t j = 0; j < n; j++) s += a[i * n + j] * res.x[j];
        rr += s * s;
    }
    res.residual_norm = std::sqrt(rr);
    return res;
}
