/*
 * Station zone overrides: forecast zones the user assigned to coastal stations, with
 * the names entered for them. The assignment also changes the grid's station_zone, so
 * result files follow it; these tables keep the entered names for the map and the
 * zone the peer reports use. Set up lazily, never reset by a simulation restart.
 * Stations with an index of 12000 or more cannot be assigned.
 */
#pragma once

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
