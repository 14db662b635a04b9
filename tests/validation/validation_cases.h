/*
 * The model against theory: small scenarios on grids built in code, each run with the
 * production step and compared with a solution of the linear long-wave equations that
 * does not come from the model.
 *
 *   1. flat_sea_speed    a hump on a flat sea: speed of its crest east and north
 *   2. gaussian_hump     the same hump against the exact solution (a Hankel transform)
 *                        at 100, 300 and 600 km east, north and south
 *   3. greens_law_slope  a plane wave climbing a uniform slope from 4000 m to 50 m in a
 *                        channel, against a fine 1-D solver and Green's law h^(-1/4)
 *   4. closed_basin      the water volume of a closed basin through the hours
 *
 * The accuracy tests (validation_test.cpp) and tsunami_validate, which writes the CSV
 * files the figures of docs/validation.md are drawn from, call the same functions.
 * Each case sets the wave speed, height decay and coastal absorption it is asked for
 * and leaves them so; callers restore what they need.
 */
#pragma once

#include <string>
#include <vector>

struct ValidationOptions {
    int wave_speed_mode = 0;         // WaveSpeedMode
    bool height_decay = false;       // the decay of every step
    bool coastal_absorption = false; // coasts absorb part of each reflection
};

// The first crest of a series sampled every dt seconds from t = 0: the first local
// maximum above min_height_m, its time and height refined by a parabola through the
// three samples around it. found is false when no sample passes min_height_m.
struct CrestPick {
    bool found = false;
    double time_s = 0.0;
    double height_m = 0.0;
};
CrestPick first_crest(const std::vector<double> &series, double dt_s, double min_height_m);

// Level at distance r (m) and times 0, dt, 2 dt, ... of a hump a * exp(-r^2 / (2 s^2))
// released at rest on a flat sea where long waves run at c (m/s): the Hankel transform
// of the linear long-wave equation, integrated numerically.
std::vector<double> hump_reference_series(double r_m, double sigma_m, double amplitude_m, double c_m_s, double dt_s,
                                          int samples);

// 1. Speed of the crest of a hump on a 4000 m flat sea between 150 and 450 km from its
// centre at latitude lat_deg, as a multiple of sqrt(g * h), east and north; the same
// measured on the exact solution (which is not exactly 1: a spreading crest lags).
struct FlatSeaSpeed {
    double lat_deg = 0.0;
    double east_ratio = 0.0, north_ratio = 0.0;
    double reference_ratio = 0.0;
};
FlatSeaSpeed flat_sea_speed(double lat_deg, const ValidationOptions &options);

// 2. A hump (1 m, sigma 30 km) on a 4000 m flat sea at 35 N, recorded at the cells
// nearest 100, 300 and 600 km east, north and south of its centre.
struct HumpProbe {
    std::string direction;   // "east", "north", "south"
    double target_km = 0.0;
    double distance_km = 0.0;   // great-circle distance of the probe cell's centre
    std::vector<double> model, reference;   // level at every step from t = 0
    CrestPick model_crest, reference_crest;
};
struct HumpResult {
    double dt_s = 15.0;
    std::vector<HumpProbe> probes;
};
HumpResult gaussian_hump(const ValidationOptions &options);

// 3. A plane wave (a 1 m Gaussian ridge of sigma 100 km, half of it running east) in a
// channel of ten rows near 24.5 N: 4000 m of water, a uniform slope to 50 m over 1500 km,
// a 50 m shelf and a wall. The highest level of each column as the first crest passes,
// the same from a fine 1-D solver of the linear long-wave equation on the same depths,
// and Green's law from the last deep column.
struct SlopeColumn {
    double x_km = 0.0;          // from the foot of the slope
    double depth_m = 0.0;
    double model_m = 0.0, reference_m = 0.0, greens_law_m = 0.0;
};
struct SlopeResult {
    std::vector<SlopeColumn> columns;   // from the foot of the slope to its top
};
SlopeResult greens_law_slope(const ValidationOptions &options);

// 4. A closed basin of 2000 m near 35 N (60 by 60 cells behind walls, about 2.5 degrees of
// latitude) with a hump off its centre: volume (level times each cell's area) and the
// plain sum of levels relative to their start, sampled every sample_steps steps.
struct BasinResult {
    std::vector<double> hours, volume_change, level_sum_change;   // (now - start) / start
};
BasinResult closed_basin(const ValidationOptions &options, double hours, int sample_steps);
