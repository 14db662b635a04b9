/*
 * Station zone overrides: forecast zones the user assigned to coastal stations, with
 * the names entered for them. The assignment also changes the grid's station_zone, so
 * result files follow it; the grid's override tables (TsunamiGrid::zone_overrides)
 * keep the entered names for the map and the zone the peer reports use. They live as
 * long as the grid and are never reset by a simulation restart. Stations with an index
 * of 12000 or more cannot be assigned.
 */
#pragma once

#include "core/grid.h"

#include <cstdint>
#include <vector>

constexpr int STATION_ZONE_OVERRIDE_CAPACITY = 12000;
constexpr int STATION_ZONE_OVERRIDE_NAME_BYTES = 96;

// The assigned zone of station i of grid when one is set (above 0), else 0.
int station_zone_override_id(const TsunamiGrid *grid, int i);

// Records an assignment (index below the capacity only); the name is cut to 95 bytes.
void station_zone_override_set(TsunamiGrid *grid, int i, int zone_id, const char *name);

// The zone name to show for station i: the assigned name, else the assigned zone's
// standard name, else the name of the grid's zone; "unknown" where there is none.
const char *station_zone_name_for_display(const TsunamiGrid *grid, int i);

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
bool station_zone_assign(TsunamiGrid *grid, int i, int zone_id, const char *name, const char **name_used = nullptr);

// One assigned station: what the assignment export writes.
struct StationZoneAssignment {
    int station;          // index, 0-based
    int zone_id;          // > 0
    const char *name;     // the stored name (may be empty), owned by the grid's tables
};

// Every assigned station among the grid's first min(station_count, capacity), in
// station order.
std::vector<StationZoneAssignment> station_zone_assignments(const TsunamiGrid *grid);
