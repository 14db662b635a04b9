/*
 * Observation-point catalogue: the built-in gauges, the default-zone table, the CSV
 * reader and the zone an entry reports under.
 */
#include "report/observation_catalogue.h"

#include "core/grid.h"
#include "core/input_file.h"
#include "core/run.h"
#include "core/text_field.h"
#include "core/zone_overrides.h"
#include "report/observation_mapping.h"
#include "report/report_link.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <strings.h>

namespace {

// Builds the list of observation points and decides which forecast zone each one reports under.
// Loading happens once: rows from a CSV file are split, checked and added, the built-in table
// steps in when no row was accepted, and the finished list is then mapped to stations. Each added
// point starts with a default zone found by its identifier, which a valid CSV zone may replace. At
// export time the zone is resolved from the most specific source down to the grid's station table.
// Clearing the catalogue makes the next load start afresh.
struct DefaultZone {
    const char *obs_id;
    int zone;
};

// First match wins; identifiers compare without regard to case.
const DefaultZone DEFAULT_ZONES[] = {
    {"ABASHIRI", 1},
    {"KUSHIRO", 2}, {"NEMURO", 2},
    {"HAKODATE", 4},
    {"WAKKANAI", 5},
    {"AOMORI", 7}, {"OFF25_060", 7},
    {"OFF25_085", 8}, {"OFF25_118", 8},
    {"HACHINOHE", 9}, {"OFF25_018", 9}, {"OFF25_117", 9},
    {"MIYAKO", 10}, {"KAMAISHI", 10}, {"OFUNATO", 10}, {"OFF25_019", 10},
    {"AYUKAWA", 11}, {"SENDAI", 11}, {"OFF25_020", 11},
    {"ONAHAMA", 12}, {"OFF25_063", 12}, {"OFF25_084", 12},
    {"OFF25_061", 13},
    {"OFF25_062", 14}, {"OFF25_081", 14},
    {"OFF25_029", 15}, {"OFF25_113", 15},
    {"CHOSHI", 16},
    {"TOKYO", 18}, {"YOKOHAMA", 18},
    {"IZU_OSHIMA_OKADA", 19}, {"TOSHIMA", 19}, {"NIIJIMA", 19}, {"SHIKINEJIMA", 19},
    {"KOZUSHIMA", 19}, {"MIYAKEJIMA_AKO", 19}, {"MIKURAJIMA", 19},
    {"HACHIJOJIMA_YAENE", 19}, {"AOGASHIMA", 19},
    {"SHIMIZU", 22}, {"OMAEZAKI", 22},
    {"NAGOYA", 24},
    {"KOBE", 34},
    {"OSAKA", 36},
    {"HIROSHIMA", 42},
    {"UWAJIMA", 45},
    {"KOCHI", 47},
    {"KAGOSHIMA", 61},
    {"NAZE", 63},
    {"NAHA", 64},
    {"ISHIGAKI", 66},
};

// One row of the fallback list. It has no zone member, because adding the point looks the zone up
// by obs_id.
struct BuiltinPoint {
    const char *obs_id;
    const char *name;
    const char *agency;
    float lat, lon;
};

// Row order becomes catalogue order, and so the index that events use. The size is fixed at 36:
// removing a row without lowering it leaves a zeroed row, which would be added as a point named
// "OBS" at 0, 0.
const BuiltinPoint BUILTIN_POINTS[36] = {
    {"WAKKANAI", "稚内", "JMA", 45.4167f, 141.6833f},
    {"ABASHIRI", "網走", "JMA", 44.0167f, 144.2833f},
    {"KUSHIRO", "釧路", "JMA", 42.9833f, 144.3667f},
    {"NEMURO", "根室", "JMA", 43.3333f, 145.5833f},
    {"HAKODATE", "函館", "JMA", 41.7667f, 140.7167f},
    {"AOMORI", "青森", "JMA", 40.8333f, 140.7333f},
    {"HACHINOHE", "八戸", "JMA", 40.5333f, 141.5333f},
    {"MIYAKO", "宮古", "JMA", 39.6333f, 141.9667f},
    {"KAMAISHI", "釜石", "JMA", 39.2667f, 141.8833f},
    {"OFUNATO", "大船渡", "JMA", 39.0667f, 141.7167f},
    {"AYUKAWA", "鮎川", "JMA", 38.3f, 141.5f},
    {"SENDAI", "仙台新港", "JMA", 38.2667f, 141.0167f},
    {"ONAHAMA", "小名浜", "JMA", 36.9333f, 140.9167f},
    {"CHOSHI", "銚子漁港", "JMA", 35.7333f, 140.8667f},
    {"TOKYO", "東京", "JMA", 35.65f, 139.7667f},
    {"YOKOHAMA", "横浜", "JMA", 35.45f, 139.65f},
    {"IZU_OSHIMA_OKADA", "伊豆大島岡田", "JMA-VIRTUAL", 34.782f, 139.393f},
    {"TOSHIMA", "利島", "JMA-VIRTUAL", 34.52f, 139.282f},
    {"NIIJIMA", "新島", "JMA-VIRTUAL", 34.377f, 139.257f},
    {"SHIKINEJIMA", "式根島", "JMA-VIRTUAL", 34.326f, 139.217f},
    {"KOZUSHIMA", "神津島", "JMA-VIRTUAL", 34.205f, 139.134f},
    {"MIYAKEJIMA_AKO", "三宅島阿古", "JMA-VIRTUAL", 34.075f, 139.48f},
    {"MIKURAJIMA", "御蔵島", "JMA-VIRTUAL", 33.875f, 139.602f},
    {"HACHIJOJIMA_YAENE", "八丈島八重根", "JMA-VIRTUAL", 33.109f, 139.775f},
    {"AOGASHIMA", "青ヶ島", "JMA-VIRTUAL", 32.458f, 139.763f},
    {"OMAEZAKI", "御前崎", "JMA", 34.6f, 138.2167f},
    {"NAGOYA", "名古屋", "JMA", 35.0833f, 136.8833f},
    {"OSAKA", "大阪", "JMA", 34.65f, 135.4333f},
    {"KOBE", "神戸", "JMA", 34.6833f, 135.2f},
    {"HIROSHIMA", "広島", "JMA", 34.35f, 132.4667f},
    {"UWAJIMA", "宇和島", "JMA", 33.2167f, 132.5667f},
    {"KOCHI", "高知", "JMA", 33.5f, 133.5667f},
    {"KAGOSHIMA", "鹿児島", "JMA", 31.5833f, 130.5667f},
    {"NAZE", "名瀬", "JMA", 28.3833f, 129.5f},
    {"NAHA", "那覇", "JMA", 26.2167f, 127.6667f},
    {"ISHIGAKI", "石垣", "JMA", 24.3333f, 124.1667f},
};

// Header spellings accepted for the station number column, compared without regard to case.
const char *const STATION_NO_COLUMN_NAMES[] = {"station_no", "sim_station_no", "mapped_station_no",
                                               "station", "station_id"};
const char *const ZONE_ID_COLUMN_NAMES[] = {"zone_id", "preferred_zone_id"};

constexpr int MAX_CSV_FIELDS = 8;
constexpr int CSV_LINE_BUFFER = 512;

bool is_trim_char(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Trims without allocating: the start pointer moves forward and trailing blanks are overwritten
// with terminators. The result points into the caller's buffer and lives only as long as that
// does.
char *trim_in_place(char *s) {
    while (is_trim_char(*s)) s++;
    size_t n = strlen(s);
    while (n > 0 && is_trim_char(s[n - 1])) s[--n] = '\0';
    return s;
}

// The leading decimal integer of a field, as atoi reads it, but held to the int range
// instead of overflowing on absurd numbers.
int leading_int(const char *text) {
    // Text without a leading number gives 0, and "12abc" gives 12. On overflow strtoll itself
    // stops at the long long limits, which the checks below then bring down to int.
    long long v = strtoll(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return (int)v;
}

bool name_in(const char *field, const char *const *names, size_t count) {
    for (size_t i = 0; i < count; i++)
        if (strcasecmp(field, names[i]) == 0) return true;
    return false;
}

}  // namespace

// Returns 0, meaning no default zone, for a null, empty or unlisted identifier.
int qorva_observation_default_zone_id(const char *obs_id) {
    if (!obs_id || !obs_id[0]) return 0;
    for (const DefaultZone &d : DEFAULT_ZONES)
        if (strcasecmp(obs_id, d.obs_id) == 0) return d.zone;
    return 0;
}

// Appends one point, filling in defaults for missing texts. A full catalogue ignores the call
// without a result value, so a caller that must know has to compare the count before and after.
void qorva_add_observation_point(ObservationCatalogue *catalogue, const char *obs_id, const char *name,
                                 const char *agency, float lat, float lon) {
    if (catalogue->count >= QORVA_MAX_OBSERVATION_POINTS) return;
    ObservationPoint &p = catalogue->points[catalogue->count++];
    memset(&p, 0, sizeof p);
    copy_text_field(p.obs_id, sizeof p.obs_id, (obs_id && obs_id[0]) ? obs_id : "OBS");
    // The identifier is copied first because it doubles as the name when none is given.
    copy_text_field(p.name, sizeof p.name, (name && name[0]) ? name : p.obs_id);
    copy_text_field(p.agency, sizeof p.agency, (agency && agency[0]) ? agency : "JMA");
    p.lat = lat;
    p.lon = lon;
    p.preferred_zone_id = qorva_observation_default_zone_id(p.obs_id);
    // Cell 0 and grid position 0 are valid, so -1 stands for not yet mapped; the memset alone
    // would not do.
    p.sample_cell = -1;
    p.grid_x = -1;
    p.grid_y = -1;
}

void qorva_load_builtin_observation_points(ObservationCatalogue *catalogue) {
    for (const BuiltinPoint &b : BUILTIN_POINTS)
        qorva_add_observation_point(catalogue, b.obs_id, b.name, b.agency, b.lat, b.lon);
}

// Handles one line, either a header that sets the column positions or a data row that may add a
// point. The line is cut up in place, so the caller must pass a writable buffer. Rejected rows are
// dropped silently.
void qorva_parse_observation_csv_line(ObservationCatalogue *catalogue, char *line) {
    if (!line) return;

    // Split at commas; an eighth comma ends the eighth field and drops the rest.
    char *fields[MAX_CSV_FIELDS];
    int count = 0;
    char *start = line;
    for (char *p = line;; p++) {
        if (*p == ',' || *p == '\0') {
            bool end = (*p == '\0');
            if (count < MAX_CSV_FIELDS) {
                *p = '\0';
                fields[count++] = start;
            }
            if (end || count == MAX_CSV_FIELDS) break;
            start = p + 1;
        }
    }
    // Five fields are required: identifier, name, agency, latitude and longitude. This applies to
    // a header too, so a shorter one is ignored.
    if (count < 5) return;
    for (int i = 0; i < count; i++) fields[i] = trim_in_place(fields[i]);
    if (fields[0][0] == '\0' || fields[0][0] == '#') return;

    if (strcasecmp(fields[0], "id") == 0) {
        // Forget the positions from an earlier header first. For
        // id,name,agency,lat,lon,station_no,zone_id they become 5 and 6 and apply to the rows that
        // follow.
        catalogue->csv_station_no_col = -1;
        catalogue->csv_zone_id_col = -1;
        for (int i = 0; i < count; i++) {
            if (name_in(fields[i], STATION_NO_COLUMN_NAMES, std::size(STATION_NO_COLUMN_NAMES)))
                catalogue->csv_station_no_col = i;
            else if (name_in(fields[i], ZONE_ID_COLUMN_NAMES, std::size(ZONE_ID_COLUMN_NAMES)))
                catalogue->csv_zone_id_col = i;
        }
        return;
    }

    float lat = (float)atof(fields[3]);
    float lon = (float)atof(fields[4]);
    // Written as a negated range test so that NaN is rejected too. Text that is not a number reads
    // as 0 and also falls outside.
    if (!(lat >= 20.0f && lat <= 50.0f && lon >= 120.0f && lon <= 150.0f)) return;

    // Yields 0 for a column that is unnamed, lacking in this row or blank; the checks at the end
    // treat 0 as not given.
    auto int_column = [&](int col) {
        if (col >= 0 && col < count && fields[col][0] != '\0') return leading_int(fields[col]);
        return 0;
    };
    int station_no = int_column(catalogue->csv_station_no_col);
    int zone = int_column(catalogue->csv_zone_id_col);
    if (catalogue->csv_station_no_col == -1 && catalogue->csv_zone_id_col == -1 &&
        count >= 6 && fields[5][0] != '\0') {
        // Older files carry one sixth column: a station number when above the zone range.
        int v = leading_int(fields[5]);
        // A sixth column of 120 is a station number, while 47 is a zone; 93 itself still counts as
        // a zone.
        if (v > 93) station_no = v;
        else zone = v;
    }

    int before = catalogue->count;
    qorva_add_observation_point(catalogue, fields[0], fields[1], fields[2], lat, lon);
    // Without this check, a full catalogue would let the lines below overwrite the station and
    // zone of the last point already stored.
    if (catalogue->count == before) return;
    ObservationPoint &p = catalogue->points[catalogue->count - 1];
    if (station_no > 0) p.csv_station_no = station_no;
    // An out-of-range zone leaves the default from the identifier: KOCHI with zone 0 keeps 47.
    if (zone >= 1 && zone <= 93) p.preferred_zone_id = zone;
}

void qorva_load_observation_points(const ScenarioRun *run, ObservationCatalogue *catalogue) {
    if (catalogue->loaded) return;
    // Set before reading, so a missing or unreadable file is not tried again on each call; only
    // clearing the catalogue allows another attempt.
    catalogue->loaded = 1;
    catalogue->count = 0;
    catalogue->csv_station_no_col = -1;
    catalogue->csv_zone_id_col = -1;

    // An absent catalogue is the usual case; one that cannot be read is said once
    // on stderr and the built-in points stand in for it.
    const char *path = "qorva_observation_points.csv";
    std::string bytes, error;
    if (!input_file_absent(path) && !input_file_read(path, INPUT_OBSERVATION_CATALOGUE, &bytes, &error))
        fprintf(stderr, "%s\n", error.c_str());
    // Pieces are limited to one byte less than the buffer, which leaves room for the terminator
    // written after the memcpy.
    InputLines lines(bytes, CSV_LINE_BUFFER - 1);
    std::string_view piece;
    char line[CSV_LINE_BUFFER];
    while (catalogue->count < QORVA_MAX_OBSERVATION_POINTS && lines.next(&piece)) {
        memcpy(line, piece.data(), piece.size());
        line[piece.size()] = '\0';
        qorva_parse_observation_csv_line(catalogue, line);
    }
    // This also covers a file that was read but had no acceptable row. A single accepted row is
    // enough to keep the built-in points out.
    if (catalogue->count == 0) qorva_load_builtin_observation_points(catalogue);
    qorva_map_observation_points_to_stations(run, catalogue);
}

// Tries sources in order: the point's preferred zone, the wave zone map at its sample cell, a
// station override, then the grid's station table. Returns 0 for a bad index or when no source
// applies.
int qorva_observation_zone_id_for_export(const ScenarioRun *run, const ReportLink *link, int index) {
    const ObservationCatalogue &catalogue = link->catalogue;
    if (index < 0 || index >= catalogue.count) return 0;
    const ObservationPoint &p = catalogue.points[index];
    if (p.preferred_zone_id > 0) return p.preferred_zone_id;
    // The sign is tested before the cast, since -1 as an unsigned value would be huge. A map value
    // below 1 or equal to 67 is passed over in favour of the station sources.
    if (p.sample_cell >= 0 && link->wave_zone_map && link->wave_zone_map_cells > (uint64_t)p.sample_cell) {
        int z = link->wave_zone_map[p.sample_cell];
        if (z >= 1 && z != 67) return z;
    }
    if (p.sim_station_no < 1) return 0;
    // Station numbers start at 1, the tables at 0: station 1 reads entry 0.
    int s = p.sim_station_no - 1;
    // The limit applies only to the override lookup; stations from index 12000 up go straight to
    // the grid table.
    if (s < 12000) {
        int z = station_zone_override_id(run->grid, s);
        if (z > 0) return z;
    }
    const TsunamiGrid *grid = run->grid;
    if ((uint32_t)s >= grid->station_count || !grid->station_zone) return 0;
    return grid->station_zone[s];
}

// The stored points are left in place but hidden by the zero count. The next load reads the CSV
// file again and repeats the station mapping.
void qorva_clear_observation_catalogue(ObservationCatalogue *catalogue) {
    catalogue->count = 0;
    catalogue->loaded = 0;
    catalogue->csv_station_no_col = -1;
    catalogue->csv_zone_id_col = -1;
}
