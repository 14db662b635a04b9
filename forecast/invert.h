/*
 * Inversion of observed records for the slips of unit sources.
 *
 * Each observed gauge contributes a window of samples at the database's sample times,
 * from the gauge's first arrival (the first sample at which any candidate unit's
 * series at that gauge reaches 2 % of the largest of them) for window_s. The record is
 * interpolated linearly to those times; a window the record does not reach is an
 * error. With max_shift_s the record may be moved in time against the model by up to
 * that much, per gauge, in steps of the model's 15 s: the shifts are found one gauge
 * at a time (two rounds), each time keeping the shift that lowers the total misfit.
 *
 * The slips solve min |G s - d|^2 + smooth^2 * c^2 * sum over neighbours (s_i - s_j)^2
 * with s >= 0 (nnls.h), G the unit series in the windows and c the root mean square
 * of G's column norms (so smooth is free of units); two unit sources are neighbours
 * when their centroids lie within 1.6 times the larger unit size of each other.
 */
#pragma once

#include "forecast/combine.h"
#include "forecast/database.h"

#include <string>
#include <vector>

struct ObservedRecord {
    std::string gauge;
    size_t gauge_index = 0;            // in the database's gauges
    std::string file;
    std::vector<double> time_s, eta_m;
};

// "time_s,eta_m" with a header line, times increasing. *error names the line.
bool observed_parse(const std::string &text, const std::string &file, ObservedRecord *out, std::string *error);

struct InvertOptions {
    double window_s = 3600.0;
    double smooth = 0.0;
    double max_shift_s = 0.0;
};

struct GaugeFit {
    std::string gauge;
    double shift_s = 0.0;               // the record was compared at t + shift
    double window_start_s = 0.0, window_end_s = 0.0;
    size_t samples = 0;
    double rms_misfit_m = 0.0;
    double variance_reduction = 0.0;    // 1 - |d - G s|^2 / |d|^2
};

struct InvertResult {
    std::vector<double> slip_m;         // per candidate
    std::vector<GaugeFit> fits;
};

// candidates: the unit records (series) of the candidate unit sources, in order.
bool forecast_invert(const std::vector<const UnitRecord *> &candidates, const std::vector<UnitSource> &units,
                     const std::vector<ObservedRecord> &observed, int sample_s, const InvertOptions &options,
                     InvertResult *out, std::string *error);
