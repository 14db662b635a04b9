/*
 * The zone assignment CSV: the forecast zones typed into the zone assignment window,
 * one row per assigned station, so a session's temporary assignments can be kept.
 *
 * FORMAT (UTF-8 with a byte-order mark, LF line ends)
 *
 *   EF BB BF
 *   station_no,grid_index,grid_x,grid_y,zone_id,zone_name
 *   %d,%d,%d,%d,%d,"NAME"      station index + 1, its grid cell, column, row (all -1
 *                              without a cell), the assigned zone id; the name with
 *                              each double quote doubled ("" when empty)
 *
 * Rows follow station order over the first min(station count, 12000) stations.
 */
#include "settings/settings_window.h"

#include "core/atomic_file.h"
#include "core/grid.h"
#include "core/zone_overrides.h"
#include "program/run.h"

#include <cstdio>

static std::string csv_quoted(const char *text) {
    std::string out = "\"";
    for (const char *p = text; *p; p++) {
        if (*p == '"') out += '"';
        out += *p;
    }
    out += '"';
    return out;
}

bool write_zone_assignment_csv(const std::filesystem::path &path, int *rows, std::string *error) {
    if (rows) *rows = 0;
    AtomicFile out;
    if (!atomic_file_open(&out, path, error)) return false;
    fputs("\xEF\xBB\xBF", out.file);
    fputs("station_no,grid_index,grid_x,grid_y,zone_id,zone_name\n", out.file);

    int written = 0;
    for (const StationZoneAssignment &a : station_zone_assignments(&g_grid)) {
        int cell = -1, x = -1, y = -1;
        if (g_grid.station_cell && g_grid.station_cell[a.station] >= 0 && g_grid.nx > 0) {
            cell = g_grid.station_cell[a.station];
            x = (int)((uint32_t)cell % g_grid.nx);
            y = (int)((uint32_t)cell / g_grid.nx);
        }
        // The names are UTF-8 already; they go out byte for byte.
        fprintf(out.file, "%d,%d,%d,%d,%d,%s\n", a.station + 1, cell, x, y, a.zone_id, csv_quoted(a.name).c_str());
        written++;
    }
    if (!atomic_file_commit(&out, error)) return false;
    if (rows) *rows = written;
    return true;
}
