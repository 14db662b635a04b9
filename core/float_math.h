/*
 * Small single-precision helpers that the source builders, the editors and the renderer
 * share, so that every angle is turned into radians with the same factor and every
 * setting is clamped by the same rule.
 */
#pragma once

// Degrees to radians for single-precision angles.
constexpr float DEG_TO_RAD = 0.017453292f;

// v limited to [lo, hi]. NaN takes the lower bound: a broken setting or an undefined
// intermediate value never reaches the geometry or a file.
constexpr float clampf(float v, float lo, float hi) {
    if (!(v >= lo)) return lo;
    if (v > hi) return hi;
    return v;
}
