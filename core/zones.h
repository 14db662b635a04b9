/*
 * Forecast zones: the ids and UTF-8 names of the 66 JMA zones (1..66), the marker zone
 * 67 "outside_forecast_zone" and the 26 KMA zones (68..93), and the repair of the
 * station zone ids that runs once while the grid file is loaded.
 *
 * The repair only reads station positions and the grid size and only writes zone ids,
 * so it can run before any mask exists.
 */
#pragma once

#include <cstdint>

constexpr int32_t FORECAST_ZONE_JMA_FIRST = 1;
constexpr int32_t FORECAST_ZONE_JMA_LAST = 66;
constexpr int32_t FORECAST_ZONE_OUTSIDE = 67;
constexpr int32_t FORECAST_ZONE_KMA_FIRST = 68;
constexpr int32_t FORECAST_ZONE_KMA_LAST = 93;

// Name of a zone id; "unknown" for ids outside 1..93. Never null.
const char *forecast_zone_name_from_id(int32_t id);

// Fixed assignments and neighbour votes over station_zone (station i is number i + 1).
// A station's position is station_cell[i] = row * nx + column.
void repair_station_zones(int32_t *station_zone, const int32_t *station_cell,
                          uint32_t station_count, uint32_t nx, uint32_t ny);
