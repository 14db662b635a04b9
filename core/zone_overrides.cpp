/*
 * Station zone override tables; see core/zone_overrides.h.
 */
#include "core/zone_overrides.h"

#include "core/grid.h"
#include "core/text_field.h"
#include "core/zones.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The tables at full size, made on the first assignment.
void make_tables(StationZoneOverrides *t) {
    // Both tables are sized together, so testing one is enough. The -1 reads as unassigned because
    // lookups accept only ids above 0.
    if (!t->id.empty()) return;
    t->id.assign(STATION_ZONE_OVERRIDE_CAPACITY, -1);
    t->name.assign(STATION_ZONE_OVERRIDE_CAPACITY, {});
}

}  // namespace

int station_zone_override_id(const TsunamiGrid *grid, int i) {
    const StationZoneOverrides &t = grid->zone_overrides;
    // Tested against the actual size, which is 0 until the first assignment, so every station then
    // reads as unassigned.
    if (i < 0 || (size_t)i >= t.id.size()) return 0;
    return t.id[i] > 0 ? t.id[i] : 0;
}

void station_zone_override_set(TsunamiGrid *grid, int i, int zone_id, const char *name) {
    if (i < 0 || i >= STATION_ZONE_OVERRIDE_CAPACITY) return;
    StationZoneOverrides &t = grid->zone_overrides;
    make_tables(&t);
    // The id is stored unchecked; 0 or less makes the station read as unassigned again.
    t.id[i] = zone_id;
    copy_text_field(t.name[i].data(), STATION_ZONE_OVERRIDE_NAME_BYTES, name);
}

const char *station_zone_name_for_display(const TsunamiGrid *grid, int i) {
    const StationZoneOverrides &t = grid->zone_overrides;
    if (i >= 0 && (size_t)i < t.id.size() && t.id[i] > 0) {
        if (t.name[i][0]) return t.name[i].data();
        return forecast_zone_name_from_id(t.id[i]);
    }
    if (i < 0) return "unknown";
    if ((unsigned)i < grid->station_count && grid->station_zone)
        return forecast_zone_name_from_id(grid->station_zone[i]);
    return "unknown";
}

int station_zone_assign_zone_from_text(const char *text) {
    if (!text) return STATION_ZONE_ASSIGN_DEFAULT;
    // "12abc" gives 12, "abc" and "-5" give 67, and "1500" gives 999. Limiting the long before the
    // cast keeps it within an int.
    long v = strtol(text, nullptr, 10);   // leading blanks and a sign allowed, as typed
    if (v <= 0) return STATION_ZONE_ASSIGN_DEFAULT;
    if (v > STATION_ZONE_ASSIGN_MAX) return STATION_ZONE_ASSIGN_MAX;
    return (int)v;
}

// The index is checked first because station_zone_override_set ignores a bad one silently. The
// name handed back points into the grid's table, so it shows the text as cut, and a later
// assignment to the station overwrites it.
bool station_zone_assign(TsunamiGrid *grid, int i, int zone_id, const char *name, const char **name_used) {
    if (i < 0 || i >= STATION_ZONE_OVERRIDE_CAPACITY || (uint32_t)i >= grid->station_count) return false;
    const char *stored = name && name[0] ? name : forecast_zone_name_from_id(zone_id);
    station_zone_override_set(grid, i, zone_id, stored);
    if (grid->station_zone) grid->station_zone[i] = zone_id;
    if (name_used) *name_used = grid->zone_overrides.name[i].data();
    return true;
}

std::vector<StationZoneAssignment> station_zone_assignments(const TsunamiGrid *grid) {
    std::vector<StationZoneAssignment> out;
    const StationZoneOverrides &t = grid->zone_overrides;
    // Before the first assignment the table is empty, so the list is too. The names are pointers
    // into the grid's tables, so the list must not outlive the grid.
    const size_t n = std::min((size_t)grid->station_count, t.id.size());
    for (size_t i = 0; i < n; i++)
        if (t.id[i] > 0) out.push_back({(int)i, t.id[i], t.name[i].data()});
    return out;
}
