/*
 * The unit-source database: one directory holding
 *
 *   build.txt          what the database was built from, one "key=value" a line:
 *                        grid        the grid file as given
 *                        grid_digest 16 hex digits over the grid the runs saw (size,
 *                                    solver depths and walls, stations and their cells)
 *                        nx, ny, stations
 *                        gauges      the gauge names in file order, comma-separated
 *                        gauges_digest over the names and their cells
 *                        hours, sample_s, unit_size (LENGTHxWIDTH km), rows, wave_speed
 *   index.csv          the unit sources' geometry, one a line (header below)
 *   unit_NNNN.nc       one per unit source (NNNN its id, 4 digits at least)
 *
 * A unit file is NetCDF-4. The series are stored contiguous and uncompressed: every
 * forecast reads all of them for each unit it uses, zlib saved only a fifth of their
 * bytes, and inflating them was most of a forecast's time. max_height, read only for
 * the upper-bound map, keeps zlib level 4 with shuffle. A reader takes either storage
 * (databases built before kept their series compressed and read the same values):
 *   dimensions  time (samples every sample_s from 0), station, gauge, y (ny), x (nx)
 *   time(time)               int, model seconds
 *   station_eta(station, time) float, m: the level each grid station observes
 *   gauge(gauge)             NC_STRING, the gauge names
 *   gauge_eta(gauge, time)   float, m: the sea-surface height of the gauge's cell
 *   max_height(y, x)         float, m: the largest height of every cell over the run
 *   global attributes        unit_id, the geometry (as index.csv), slip_m (1),
 *                            grid_digest, gauges_digest, hours, sample_s
 * A file is written whole through a temporary file, so one that exists was complete
 * when written; a reader still checks its digests and sizes against build.txt.
 *
 * Index:
 *   identity  DatabaseInfo, database_info_of_run, database_info_text/parse, database_info_compare
 *   index     unit_index_csv_text, unit_index_load
 *   units     UnitRecord, unit_file_path, unit_file_write, unit_file_read
 */
#pragma once

#include "core/gauges.h"
#include "core/grid.h"
#include "forecast/unit_sources.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct DatabaseInfo {
    std::string grid;
    std::string grid_digest;
    uint32_t nx = 0, ny = 0, stations = 0;
    std::vector<std::string> gauges;
    std::string gauges_digest;
    double hours = 12.0;
    int sample_s = 60;
    std::string unit_size = "100x50";
    int rows = UNIT_SOURCE_ROWS;
    std::string wave_speed = "specified";

    size_t sample_count() const { return (size_t)(hours * 3600.0 / sample_s + 1e-9) + 1; }
};

std::string grid_digest_text(const TsunamiGrid *grid);
std::string gauges_digest_text(const std::vector<Gauge> &gauges);

std::string database_info_text(const DatabaseInfo &info);
bool database_info_parse(const std::string &text, const std::string &source, DatabaseInfo *out, std::string *error);
bool database_info_load(const std::filesystem::path &db, DatabaseInfo *out, std::string *error);
// Empty when the two databases are of the same grid, gauges and sampling; otherwise
// the first difference in words ("the grid differs (digest A, this run B)").
std::string database_info_compare(const DatabaseInfo &have, const DatabaseInfo &want);

// index.csv: id,segment,along,row,lat,lon,depth_km,top_depth_km,strike_deg,dip_deg,
// length_km,width_km, then lat/lon of the four corners (c1_lat,c1_lon .. c4_lat,c4_lon).
std::string unit_index_csv_text(const std::vector<UnitSource> &units);
bool unit_index_load(const std::filesystem::path &db, std::vector<UnitSource> *units, std::string *error);

struct UnitRecord {
    int unit_id = 0;
    size_t times = 0, stations = 0, gauges = 0;
    std::vector<float> station_eta;   // stations x times, station by station
    std::vector<float> gauge_eta;     // gauges x times, gauge by gauge
    std::vector<float> max_height;    // ny x nx (empty when not read)
};

std::filesystem::path unit_file_path(const std::filesystem::path &db, int unit_id);
bool unit_file_write(const std::filesystem::path &path, const DatabaseInfo &info, const UnitSource &unit,
                     const UnitRecord &record, std::string *error);
// Reads a unit file and checks it against info (digests, sizes). with_max: also the
// maximum-height field. *error names the file and what is wrong.
bool unit_file_read(const std::filesystem::path &path, const DatabaseInfo &info, bool with_max, UnitRecord *record,
                    std::string *error);
