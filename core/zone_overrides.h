/*
 * Station zone overrides: forecast zones the user assigned to coastal stations, with
 * the names entered for them. The assignment also changes the grid's station_zone, so
 * result files follow it; these tables keep the entered names for the map and the
 * zone the peer reports use. Set up lazily, never reset by a simulation restart.
 * Stations with an index of 12000 or more cannot be assigned.
 */
#pragma once

#include <cstdint>
#include <vector>

constexpr int STATION_ZONE_OVERRIDE_CAPACITY = 12000;
constexpr int STATION_ZONE_OVERRIDE_NAME_BYTES = 96;

extern int g_station_zone_override_id[STATION_ZONE_OVERRIDE_CAPACITY];
extern char g_station_zone_override_name[STATION_ZONE_OVERRIDE_CAPACITY][STATION_ZONE_OVERRIDE_NAME_BYTES];
extern int g_station_zone_override_initialized;

// All ids -1 and all names empty, the first time any user of the tables asks.
void station_zone_override_init();

// The assigned zone of station i when one is set (above 0), else 0.
int station_zone_override_id(int i);

// Records an assignment (index below the capacity only); the name is cut to 95 bytes.
void station_zone_override_set(int i, int zone_id, const char *name);

// The zone name to show for station i: the assigned name, else the assigned zone's
// standard name, else the name of the grid's zone; "unknown" where there is none.
const char *station_zone_name_for_display(int i);

// ---------------------------------------------------------------------------
// Assigning a zone (the zone assignment window) and reading the assignments back
// ---------------------------------------------------------------------------

// Zone used when the typed id is not a positive number, and the largest id kept.
constexpr int STATION_ZONE_ASSIGN_DEFAULT = 67;
constexpr int STATION_ZONE_ASSIGN_MAX = 999;

// The zone a typed id text means: the decimal number at its start; not positive (or
// no number at all) gives 67, above 999 gives 999.
int station_zone_assign_zone_from_text(const char *text);

// Gives station i the zone: the override tables (with the entered name, or the zone's
// standard name when the name is empty) and the grid's station_zone, so result files
// follow. Returns false, changing nothing, for an index that is not a station of the
// grid or not below the capacity. *name_used (when given) is the name stored.
bool station_zone_assign(int i, int zone_id, const char *name, const char **name_used = nullptr);

// One assigned station: what the assignment export writes.
struct StationZoneAssignment {
    int station;          // index, 0-based
    int zone_id;          // > 0
    const char *name;     // the stored name (may be empty), owned by the tables
};

// Every assigned station among the first min(station_count, capacity), in station order.
std::vector<StationZoneAssignment> station_zone_assignments(uint32_t station_count);
