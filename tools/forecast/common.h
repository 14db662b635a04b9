/*
 * What the commands of tsunami_forecast share: the argument reader, the grid start-up
 * of a database, and the forecast files written by combine and invert.
 */
#pragma once

#include "core/gauges.h"
#include "core/origin_time.h"
#include "forecast/combine.h"
#include "forecast/database.h"

#include <filesystem>
#include <string>
#include <vector>

// Options as name/value pairs in order; a flag has an empty value. Positional
// arguments in *positional. False with *error for an unknown option or a missing value.
struct ArgList {
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> positional;
    bool has(const std::string &name) const;
    std::string value(const std::string &name, const std::string &fallback = "") const;
    std::vector<std::string> values(const std::string &name) const;
};
bool parse_args(const std::vector<std::string> &args, const std::vector<std::string> &with_value,
                const std::vector<std::string> &flags, ArgList *out, std::string *error);

bool parse_number(const std::string &text, double lo, double hi, double *out);

// Loads the grid (the desktop program's start-up: coast overrides, virtual stations)
// into g_grid, and with with_sim a simulation into g_sim, with the wave speed by name.
// False with *error.
bool forecast_start_grid(const std::string &grid_path, const std::string &wave_speed, bool with_sim,
                         std::string *error);

// The database's grid and gauges, checked against what it was built from.
bool forecast_open_database(const std::filesystem::path &db, DatabaseInfo *info, std::vector<UnitSource> *units,
                            std::vector<Gauge> *gauges, std::string *error);

// gauge_NAME.csv, gauges.nc, stations.csv, stations.nc and forecast.csv into dir; the
// summary line in *summary. False with *error at the first failed file.
bool write_forecast_files(const std::filesystem::path &dir, const DatabaseInfo &info, const std::vector<Gauge> &gauges,
                          const CombinedSeries &series, const OriginTime &origin, std::string *summary,
                          std::string *error);

bool make_output_directory(const std::filesystem::path &dir, std::string *error);
