/*
 * Gauges: points anywhere on the sea (a deep-ocean buoy, a tide gauge, a harbour) whose
 * sea level is recorded through a run, independent of the grid's coastal stations.
 *
 * A gauge file is a CSV whose header names the columns name, lat and lon in any order
 * (other columns are ignored; blank lines and lines starting with # are skipped). Each
 * gauge samples the grid cell that contains its point, and that cell must be open sea
 * for the solver: a point outside the grid, on land, in enclosed water the land mask
 * closed off, or on a solver wall is refused with its name and line. A name becomes a
 * file name (gauge_NAME.csv), so it is 1 to 64 of letters, digits, '_', '-' and '.',
 * never "." alone nor with "..", and unique within the file.
 *
 * A GaugeSet is a plain value: the gauges, then one sample per recorded model time of
 * every gauge (the raw sea-surface height of the cell, eta). The run calls
 * gauges_restart at every restart (it records t = 0) and gauges_record after every
 * step; recording twice at one model time overwrites, as the station recorders do.
 *
 * Index:
 *   set        Gauge, GaugeSet
 *   reading    gauges_parse_text, gauges_load_file, gauge_name_is_valid
 *   recording  gauges_restart, gauges_record, gauge_level_at
 *   files      gauge_csv_text, gauges_write_csv_files
 */
#pragma once

#include "core/grid.h"
#include "core/sim.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct Gauge {
    std::string name;
    double lat_deg = 0.0, lon_deg = 0.0;   // the point as given (longitude east, 0..360)
    int32_t cell_x = 0, cell_y = 0;        // the grid cell that contains it
    double cell_lat_deg = 0.0, cell_lon_deg = 0.0;   // that cell's centre
    int line = 0;                          // its line in the gauge file
};

struct GaugeSet {
    std::vector<Gauge> gauges;
    std::vector<int> times_s;   // model second of each sample, ascending
    std::vector<float> eta_m;   // times_s.size() x gauges.size(), sample by sample
};

// 1 to 64 characters of letters, digits, '_', '-', '.'; not "." and no "..".
bool gauge_name_is_valid(const std::string &name);

// Reads the gauges of a CSV text onto grid (its land and solid masks as they stand).
// source names the text in messages. On any refused line nothing is taken: *error gets
// one "SOURCE:LINE: reason" line per refusal (at most 20, then a count of the rest).
bool gauges_parse_text(const std::string &text, const std::string &source, const TsunamiGrid *grid,
                       std::vector<Gauge> *out, std::string *error);
// The same for a file; an unreadable file is "cannot read PATH: REASON".
bool gauges_load_file(const std::filesystem::path &path, const TsunamiGrid *grid, std::vector<Gauge> *out,
                      std::string *error);

// The level of a gauge's cell in the wave field as it stands.
float gauge_level_at(const TsunamiSim *sim, const Gauge &gauge);
// Drops every sample and records model time t (0 after a restart).
void gauges_restart(GaugeSet *set, const TsunamiSim *sim, int t);
// One sample of every gauge at model time t.
void gauges_record(GaugeSet *set, const TsunamiSim *sim, int t);

// "time_s,eta_m" and one row per sample of gauge g, heights in %.6f, LF line ends.
std::string gauge_csv_text(const GaugeSet *set, size_t g);
// prefix + NAME + ".csv" for every gauge ("out/gauge_" gives out/gauge_21418.csv), each
// written whole. False when any failed; *errors gets one "cannot write PATH: REASON"
// line per failed file.
bool gauges_write_csv_files(const GaugeSet *set, const std::string &prefix, std::string *errors);
