/*
 * Non-negative least squares: min |A x - b| subject to x >= 0, by the active-set
 * method of Lawson and Hanson ("Solving Least Squares Problems", 1974, ch. 23,
 * algorithm NNLS). The passive set P starts empty; each outer step moves into P the
 * variable whose gradient A^T (b - A x) is largest and positive, solves the
 * unconstrained problem on P (Householder QR of the columns of P), and while that
 * solution has a variable at or below zero steps back along the segment to the first
 * one to reach zero and drops it from P. It ends when no gradient is positive
 * (within a tolerance scaled by the problem) or after 3 n outer steps.
 *
 * A is m x n, row-major. Problems here are small (tens of unknowns, thousands of rows).
 */
#pragma once

#include <cstddef>
#include <vector>

struct NnlsResult {
    std::vector<double> x;
    double residual_norm = 0.0;   // |A x - b|
    int iterations = 0;
    bool converged = false;
};

NnlsResult nnls_solve(const std::vector<double> &a, size_t m, size_t n, const std::vector<double> &b);

// The unconstrained least-squares solution on the columns listed in cols (Householder
// QR); the others stay 0. Columns that are numerically dependent get 0.
std::vector<double> least_squares_on_columns(const std::vector<double> &a, size_t m, size_t n,
                                             const std::vector<double> &b, const std::vector<size_t> &cols);
