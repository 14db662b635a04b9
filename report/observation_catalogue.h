/*
 * The observation-point catalogue: tide-gauge style points described to the peer
 * warning system. Filled once per report link, from "qorva_observation_points.csv" in the
 * current directory or, when that gives nothing, from 36 built-in Japanese gauges,
 * then mapped onto the grid and its stations (observation_mapping.h).
 *
 * Entries are never removed; an entry's 0-based index is its identity in every report.
 * Texts are cut to their field sizes byte-wise (a cut may split a UTF-8 character).
 */
#pragma once

#include <cstdint>

constexpr int QORVA_MAX_OBSERVATION_POINTS = 512;

struct ObservationPoint {
    char obs_id[32];
    char name[96];
    char agency[48];
    float lat;
    float lon;
    int32_t preferred_zone_id;        // 1..93, 0 = none
    int32_t csv_station_no;           // 1-based station number from the file, 0 = none
    int32_t csv_station_no_duplicate; // another entry carries the same csv_station_no
    int32_t sim_station_no;           // 1-based grid station this entry stands for, 0 = none
    int32_t sample_cell;              // grid index sampled for the level, -1 = none
    int32_t grid_x, grid_y;           // displayed position, -1 = none
    int32_t virtual_coast_cell;       // sample cell found by the local water-cell search
    float mapped_depth_m;
};

// The catalogue as loaded and mapped onto a grid. It belongs to that grid: runs over
// one grid may start from copies of the program's catalogue (virtual stations were
// appended to the grid for some of its entries at start-up).
struct ObservationCatalogue {
    ObservationPoint points[QORVA_MAX_OBSERVATION_POINTS] = {};
    int count = 0;
    int loaded = 0;               // read (or built in) and mapped
    int csv_station_no_col = -1;  // columns learnt from the file's header line, -1 = none
    int csv_zone_id_col = -1;
};

struct ReportLink;
struct ScenarioRun;

// Default zone of a gauge identifier (case-insensitive), 0 when unknown or empty.
int qorva_observation_default_zone_id(const char *obs_id);

// Appends one entry (nothing when the catalogue is full). Empty texts take the defaults
// "OBS", a copy of the identifier, and "JMA".
void qorva_add_observation_point(ObservationCatalogue *catalogue, const char *obs_id, const char *name,
                                 const char *agency, float lat, float lon);
void qorva_load_builtin_observation_points(ObservationCatalogue *catalogue);

// One line of the catalogue file: learns the header columns, appends an entry, or
// ignores the line. The buffer is modified (fields are cut and trimmed in place).
void qorva_parse_observation_csv_line(ObservationCatalogue *catalogue, char *line);

// First call only: reads the file (or the built-in list) and maps the entries onto the
// run's grid.
void qorva_load_observation_points(const ScenarioRun *run, ObservationCatalogue *catalogue);

// The zone reported for entry index of the link's catalogue (0 for an index outside it).
int qorva_observation_zone_id_for_export(const ScenarioRun *run, const ReportLink *link, int index);

// Forgets the catalogue so that the next load reads it again (tests only; a program
// loads it once).
void qorva_clear_observation_catalogue(ObservationCatalogue *catalogue);
