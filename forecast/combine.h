/*
 * Forecasts by superposition. Away from the solver's wall rule (a cell that rises
 * above 50 m turns into a wall) the wave step is linear in the sea level and does not
 * depend on the time, so the levels of a rupture whose unit sources slip s_i from
 * t_i on are sum_i s_i * level_i(t - t_i), level_i the stored series of unit i's
 * 1 m of slip. Delays between samples are interpolated linearly.
 *
 * An earthquake's rectangles are spread over the unit sources by area: each rectangle
 * is sampled every 2.5 km (or finer for a small one) in its plane, each sample's
 * surface point goes to the unit source whose surface outline contains it, and a
 * unit's slip is the moment it receives divided by its own area (so the moment on
 * the tiled interface is kept). Its delay is the moment-weighted rupture time.
 * Samples outside every unit source are lost and counted (covered_fraction).
 */
#pragma once

#include "forecast/database.h"
#include "forecast/unit_sources.h"
#include "quake/quake.h"

#include <filesystem>
#include <string>
#include <vector>

struct UnitWeight {
    int unit_id = 0;
    double slip_m = 0.0;
    double delay_s = 0.0;
};

// The unit sources the subfaults cover, by area. *covered_fraction (when given): the
// share of the subfaults' moment that fell on a unit source.
std::vector<UnitWeight> unit_weights_from_subfaults(const std::vector<UnitSource> &units,
                                                    const std::vector<Subfault> &subfaults,
                                                    double *covered_fraction);

// "ID=SLIP[@DELAY],..." (slip in m, delay in s, both >= 0; ids of the database). False
// with *error naming the bad item.
bool unit_weights_parse(const std::string &text, const std::vector<UnitSource> &units,
                        std::vector<UnitWeight> *out, std::string *error);

struct CombinedSeries {
    size_t times = 0, stations = 0, gauges = 0;
    int sample_s = 60;
    std::vector<float> station_eta;   // stations x times
    std::vector<float> gauge_eta;     // gauges x times
};

// Sizes a zero forecast like the unit records of info.
void combined_series_init(const DatabaseInfo &info, CombinedSeries *out);
// Adds slip_m times the unit's series delayed by delay_s.
void combined_series_add(const UnitRecord &unit, double slip_m, double delay_s, CombinedSeries *out);

// The sum of the weights' stored maximum-height fields, each times its slip: an upper
// bound of the combined event's maximum height (the maxima of the parts come at
// different times), not the maximum itself. ny x nx.
bool forecast_max_bound(const std::filesystem::path &db, const DatabaseInfo &info,
                        const std::vector<UnitWeight> &weights, std::vector<float> *out, std::string *error);
// The bound as NetCDF-4 (max_height_bound(y, x) in m with lat(y), lon(x) of the cell
// centres), written whole or not at all.
bool write_max_bound_netcdf(const std::filesystem::path &path, const DatabaseInfo &info, const std::vector<float> &field,
                            std::string *error);

// Reads the weights' unit files of db and sums them. False with *error naming the
// first missing or damaged file.
bool forecast_combine(const std::filesystem::path &db, const DatabaseInfo &info, const std::vector<UnitWeight> &weights,
                      CombinedSeries *out, std::string *error);
