/*
 * Station zone override tables; see core/zone_overrides.h.
 */
#include "core/zone_overrides.h"

#include "core/grid.h"
#include "core/text_field.h"
#include "core/zones.h"

#include <cstdlib>
#include <cstring>

// A station counts as assigned only when its id is above 0, so both the initial -1 and a stored 0
// or negative id mean unassigned.
int g_station_zone_override_id[STATION_ZONE_OVERRIDE_CAPACITY];
char g_station_zone_override_name[STATION_ZONE_OVERRIDE_CAPACITY][STATION_ZONE_OVERRIDE_NAME_BYTES];
int g_station_zone_override_initialized = 0;

void station_zone_override_init() {
    // Later calls leave at once. The functions here that use the tables call this first, so a
    // repeated setup cannot wipe assignments.
    if (g_station_zone_override_initialized) return;
    for (int i = 0; i < STATION_ZONE_OVERRIDE_CAPACITY; i++) {
        g_station_zone_override_id[i] = -1;
        g_station_zone_override_name[i][0] = '\0';
    }
    g_station_zone_override_initialized = 1;
}

int station_zone_override_id(int i) {
    if (i < 0 || i >= STATION_ZONE_OVERRIDE_CAPACITY) return 0;
    station_zone_override_init();
    return g_station_zone_override_id[i] > 0 ? g_station_zone_override_id[i] : 0;
}

void station_zone_override_set(int i, int zone_id, const char *name) {
    if (i < 0 || i >= STATION_ZONE_OVERRIDE_CAPACITY) return;
    station_zone_override_init();
    g_station_zone_override_id[i] = zone_id;
    copy_text_field(g_station_zone_override_name[i], STATION_ZONE_OVERRIDE_NAME_BYTES, name);
}

// An index at or above the capacity skips the override tables but can still get the name of its
// grid zone.
const char *station_zone_name_for_display(int i) {
    if (i >= 0 && i < STATION_ZONE_OVERRIDE_CAPACITY) {
        station_zone_override_init();
        if (g_station_zone_override_id[i] > 0) {
            if (g_station_zone_override_name[i][0]) return g_station_zone_override_name[i];
            return forecast_zone_name_from_id(g_station_zone_override_id[i]);
        }
    }
    // Must come before the unsigned comparison below, where a negative index would turn into a
    // huge one.
    if (i < 0) return "unknown";
    if ((unsigned)i < g_grid.station_count && g_grid.station_zone)
        return forecast_zone_name_from_id(g_grid.station_zone[i]);
    return "unknown";
}

int station_zone_assign_zone_from_text(const char *text) {
    if (!text) return STATION_ZONE_ASSIGN_DEFAULT;
    // Text after the number is ignored: "12abc" gives 12, "abc" gives 0 and so the default. strtol
    // saturates on overflow, and the limit is applied while the value is still a long, so a huge
    // number ends as 999.
    long v = strtol(text, nullptr, 10);   // leading blanks and a sign allowed, as typed
    if (v <= 0) return STATION_ZONE_ASSIGN_DEFAULT;
    if (v > STATION_ZONE_ASSIGN_MAX) return STATION_ZONE_ASSIGN_MAX;
    return (int)v;
}

bool station_zone_assign(int i, int zone_id, const char *name, const char **name_used) {
    if (i < 0 || i >= STATION_ZONE_OVERRIDE_CAPACITY || (uint32_t)i >= g_grid.station_count) return false;
    const char *stored = name && name[0] ? name : forecast_zone_name_from_id(zone_id);
    station_zone_override_set(i, zone_id, stored);
    if (g_grid.station_zone) g_grid.station_zone[i] = zone_id;
    // Points into the table, so the caller sees the name as cut to the buffer, and a later
    // assignment to this station changes the text behind it.
    if (name_used) *name_used = g_station_zone_override_name[i];
    return true;
}

std::vector<StationZoneAssignment> station_zone_assignments(uint32_t station_count) {
    std::vector<StationZoneAssignment> out;
    station_zone_override_init();
    uint32_t n = station_count < (uint32_t)STATION_ZONE_OVERRIDE_CAPACITY ? station_count
                                                                          : (uint32_t)STATION_ZONE_OVERRIDE_CAPACITY;
    for (uint32_t i = 0; i < n; i++)
        if (g_station_zone_override_id[i] > 0)
            out.push_back({(int)i, g_station_zone_override_id[i], g_station_zone_override_name[i]});
    return out;
}
