/*
 * Gauges; see gauges.h.
 *
 * The file is read whole and judged whole: a run with a gauge silently missing would
 * look like a complete result, so one bad line refuses the file, and every bad line is
 * named at once so that a long list is mended in one go.
 */
#include "core/gauges.h"

#include "core/atomic_file.h"
#include "core/input_file.h"
#include "core/projection.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

namespace {

// Bounds both an accepted name and the part of a text that an error message quotes. The refusal
// text for bad names spells out 64 as well, so change the two together.
constexpr size_t GAUGE_NAME_MAX = 64;
// Lines past this count are still counted, just not quoted: 23 bad lines give 20 messages and "3
// more line(s) refused".
constexpr int GAUGE_ERRORS_SHOWN = 20;

// Carriage returns count as blanks here, so files with CRLF line ends parse like any other. A
// string of nothing but blanks comes back empty.
std::string trim(const std::string &s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) a++;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) b--;
    return s.substr(a, b - a);
}

// Comma-separated fields; a field in double quotes may hold commas ("" is a quote).
std::vector<std::string> split_csv(const std::string &line) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); i++) {
        char c = line[i];
        if (quoted) {
            // The doubled quote must be tested before the closing one, and i++ steps over its
            // second half. The line "a ""b"", c",5 gives the two fields a "b", c and 5.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                i++;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(trim(field));
            field.clear();
        } else {
            field += c;
        }
    }
    // No comma follows the last field, so it is added here. A line therefore yields one field more
    // than its separating commas, and a trailing comma yields an empty last field.
    fields.push_back(trim(field));
    return fields;
}

bool parse_degrees(const std::string &text, double *out) {
    if (text.empty()) return false;
    errno = 0;
    char *end = nullptr;
    double v = strtod(text.c_str(), &end);
    // strtod stops at the first character it can't use, so 35.5N is refused because end falls
    // short of the text's end. It also accepts "nan" and "inf", which isfinite turns away.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Control characters become '?' so that a stray byte in the file can't break up the message.
// Coordinates quoted in errors pass through here too.
std::string shown_name(const std::string &name) {
    std::string out;
    for (unsigned char c : name.substr(0, GAUGE_NAME_MAX)) out += (c < 0x20 || c == 0x7f) ? '?' : (char)c;
    return out.empty() ? "(empty)" : out;
}

// Why the cell of (lat, lon) cannot hold a gauge, or empty when it can.
std::string cell_refusal(const TsunamiGrid *grid, double lat, double lon, int32_t *x, int32_t *y) {
    int64_t cell = -1;
    if (!projection_cell_from_lat_lon((float)lat, (float)lon, grid->nx, grid->ny, x, y, &cell, grid->refine)) {
        // Whole row and column numbers are cell centres, so the grid's outer edges lie half a cell
        // beyond them: 540 rows span -0.5 to 539.5.
        char text[160];
        snprintf(text, sizeof text, "lies outside the grid (%.3f..%.3f N, %.3f..%.3f E)",
                 projection_lat_deg_at_row(-0.5, grid->refine), projection_lat_deg_at_row(grid->ny - 0.5, grid->refine),
                 projection_lon_deg_at_col(-0.5, grid->refine), projection_lon_deg_at_col(grid->nx - 0.5, grid->refine));
        return text;
    }
    char where[48];
    snprintf(where, sizeof where, " (cell %d,%d)", *x, *y);
    const bool dry = grid->base_land && grid->base_land[cell];
    // The land mask decides when the grid has one, and base_land only stands in for it. A cell
    // that is dry in base_land but open in land passes this test; one wet in base_land but closed
    // in land gets the enclosed-water message.
    if (grid->land ? grid->land[cell] != 0 : dry)
        return std::string(dry ? "lies on land" : "lies in enclosed water the land mask closes off") + where;
    if (grid->solid && grid->solid[cell]) return std::string("lies on a wall of the solver") + where;
    return "";
}

}  // namespace

// The name becomes part of a file name in gauges_write_csv_files, hence no separators and no "..".
// The c < 0x80 test keeps the accepted letters to ASCII whatever the locale.
bool gauge_name_is_valid(const std::string &name) {
    if (name.empty() || name.size() > GAUGE_NAME_MAX || name == "." || name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (!(std::isalnum(c) && c < 0x80) && c != '_' && c != '-' && c != '.') return false;
    return true;
}

// Each bad line is reported with its first fault only, and reading goes on to the next. *out is
// replaced only when no line was refused; otherwise it keeps its old content.
bool gauges_parse_text(const std::string &text, const std::string &source, const TsunamiGrid *grid,
                       std::vector<Gauge> *out, std::string *error) {
    std::vector<Gauge> gauges;
    std::vector<std::string> refusals;
    int refused = 0;
    auto refuse = [&](int line, const std::string &why) {
        ++refused;
        if ((int)refusals.size() < GAUGE_ERRORS_SHOWN) refusals.push_back(source + ":" + std::to_string(line) + ": " + why);
    };

    int col_name = -1, col_lat = -1, col_lon = -1;
    bool header_seen = false;
    std::set<std::string> names;
    std::istringstream in(text);
    std::string raw;
    int line_no = 0;
    while (std::getline(in, raw)) {
        ++line_no;
        // With a UTF-8 byte order mark left on, the first column's name would not match.
        if (line_no == 1 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields = split_csv(line);
        if (!header_seen) {
            header_seen = true;
            for (size_t i = 0; i < fields.size(); i++) {
                std::string f = fields[i];
                for (char &c : f) c = (char)std::tolower((unsigned char)c);
                int *slot = f == "name" ? &col_name : f == "lat" ? &col_lat : f == "lon" ? &col_lon : nullptr;
                // Columns may come in any order and unknown ones are ignored; of two columns with
                // the same name the first counts. "Lat,Lon,Depth,Name" gives lat 0, lon 1 and name
                // 3.
                if (slot && *slot < 0) *slot = (int)i;
            }
            if (col_name < 0 || col_lat < 0 || col_lon < 0) {
                refuse(line_no, "the header must name the columns name, lat and lon");
                // Without the three columns no later line can be judged, so reading ends here.
                break;
            }
            continue;
        }
        const int needed = std::max(col_name, std::max(col_lat, col_lon));
        if ((int)fields.size() <= needed) {
            refuse(line_no, "has " + std::to_string(fields.size()) + " column(s), the header names " +
                                std::to_string(needed + 1) + " or more");
            continue;
        }
        Gauge g;
        g.name = fields[col_name];
        g.line = line_no;
        const std::string who = "gauge " + shown_name(g.name);
        if (!gauge_name_is_valid(g.name)) {
            refuse(line_no, who + ": a name is 1 to 64 letters, digits, '_', '-' or '.' (not '.' alone, no '..')");
            continue;
        }
        if (!parse_degrees(fields[col_lat], &g.lat_deg) || g.lat_deg < -90.0 || g.lat_deg > 90.0) {
            refuse(line_no, who + ": latitude '" + shown_name(fields[col_lat]) + "' is not a number of degrees -90..90");
            continue;
        }
        if (!parse_degrees(fields[col_lon], &g.lon_deg) || g.lon_deg < -180.0 || g.lon_deg > 360.0) {
            refuse(line_no, who + ": longitude '" + shown_name(fields[col_lon]) + "' is not a number of degrees -180..360");
            continue;
        }
        // Western longitudes move to the 0..360 range: -70 becomes 290.
        if (g.lon_deg < 0.0) g.lon_deg += 360.0;
        std::string why = cell_refusal(grid, g.lat_deg, g.lon_deg, &g.cell_x, &g.cell_y);
        if (!why.empty()) {
            refuse(line_no, who + " " + why);
            continue;
        }
        g.cell_lat_deg = projection_lat_deg_at_row(g.cell_y, grid->refine);
        g.cell_lon_deg = projection_lon_deg_at_col(g.cell_x, grid->refine);
        // Tested last, so a line refused above doesn't reserve its name. Two gauges of one name
        // would write to the same CSV file.
        if (!names.insert(g.name).second) {
            refuse(line_no, who + ": the name is already used by an earlier line");
            continue;
        }
        gauges.push_back(g);
    }
    // The whole-file checks run only when no line was refused, so they never add a second message
    // to a more exact one.
    if (refused == 0 && !header_seen) refuse(line_no, "no header line (name,lat,lon)");
    if (refused == 0 && gauges.empty()) refuse(line_no, "no gauges after the header");
    if (refused > 0) {
        std::string text_out;
        for (const std::string &r : refusals) text_out += (text_out.empty() ? "" : "\n") + r;
        if (refused > (int)refusals.size())
            text_out += "\n" + source + ": " + std::to_string(refused - (int)refusals.size()) + " more line(s) refused";
        if (error) *error = text_out;
        return false;
    }
    *out = std::move(gauges);
    return true;
}

bool gauges_load_file(const std::filesystem::path &path, const TsunamiGrid *grid, std::vector<Gauge> *out,
                      std::string *error) {
    std::string text, why;
    if (!input_file_read(path, INPUT_GAUGES, &text, &why)) {
        if (error) *error = "cannot read " + why;
        return false;
    }
    return gauges_parse_text(text, path.string(), grid, out, error);
}

// The simulation's arrays carry a border of pad cells, so both indices shift by it. With pad 2 and
// pw 100, cell (10,5) reads eta[7 * 100 + 12] = eta[712]. Nothing is range-checked: the gauge must
// have been placed on this simulation's grid.
float gauge_level_at(const TsunamiSim *sim, const Gauge &gauge) {
    const uint64_t px = (uint64_t)gauge.cell_x + sim->pad, py = (uint64_t)gauge.cell_y + sim->pad;
    return sim->eta[py * sim->pw + px];
}

void gauges_restart(GaugeSet *set, const TsunamiSim *sim, int t) {
    set->times_s.clear();
    set->eta_m.clear();
    gauges_record(set, sim, t);
}

// eta_m holds one row per recorded time and one column per gauge, so the gauge list must not
// change between restarts.
void gauges_record(GaugeSet *set, const TsunamiSim *sim, int t) {
    const size_t n = set->gauges.size();
    if (n == 0 || !sim->eta) return;
    // Recording the same time again overwrites the last row instead of adding a second one.
    if (set->times_s.empty() || set->times_s.back() != t) {
        set->times_s.push_back(t);
        set->eta_m.resize(set->times_s.size() * n);
    }
    // Taken after the resize, which may move the storage. With 3 gauges and 4 times the last row
    // starts at index 9.
    float *row = &set->eta_m[(set->times_s.size() - 1) * n];
    for (size_t g = 0; g < n; g++) row[g] = gauge_level_at(sim, set->gauges[g]);
}

std::string gauge_csv_text(const GaugeSet *set, size_t g) {
    const size_t n = set->gauges.size();
    std::string text = "time_s,eta_m\n";
    // Room for the longest line: an 11-character time, a comma, a float of up to 47 characters,
    // the newline and the terminator make 61.
    char row[64];
    for (size_t s = 0; s < set->times_s.size(); s++) {
        snprintf(row, sizeof row, "%d,%.6f\n", set->times_s[s], (double)set->eta_m[s * n + g]);
        text += row;
    }
    return text;
}

// A failed file doesn't stop the others. Messages are appended to *errors, one per line, and files
// already written stay.
bool gauges_write_csv_files(const GaugeSet *set, const std::string &prefix, std::string *errors) {
    bool all = true;
    for (size_t g = 0; g < set->gauges.size(); g++) {
        const std::string text = gauge_csv_text(set, g);
        std::string error;
        if (!write_file_atomically(prefix + set->gauges[g].name + ".csv", text.data(), text.size(), &error)) {
            all = false;
            if (errors) *errors += error + "\n";
        }
    }
    return all;
}
