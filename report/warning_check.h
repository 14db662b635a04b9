/*
 * Three-hourly forecast warning checks, model hours 6 to 36: for each forecast zone an
 * observed class (stations and observation points) and a forecast class (the maximum
 * wave over the zone's sea area), written only when some zone's forecast becomes
 * advisory-or-higher, rises a class, or keeps its class with a changed five-minute
 * arrival. A falling forecast never triggers a check by itself.
 */
#pragma once

#include <cstdint>
#include <string>

// Zone id per grid cell, spread from stations and observation points; rebuilt at every
// check, freed by the report reset.
extern int32_t *g_qorva_wave_zone_map;
extern uint64_t g_qorva_wave_zone_map_cells;

constexpr int QORVA_ZONE_TABLE_SIZE = 94;
extern int32_t g_qorva_last_sent_observed_rank[QORVA_ZONE_TABLE_SIZE];
extern int32_t g_qorva_last_sent_observed_active[QORVA_ZONE_TABLE_SIZE];
extern int32_t g_qorva_last_sent_forecast_rank[QORVA_ZONE_TABLE_SIZE];
extern int32_t g_qorva_last_sent_forecast_active[QORVA_ZONE_TABLE_SIZE];
extern int32_t g_qorva_last_sent_forecast_arrival_5min_s[QORVA_ZONE_TABLE_SIZE];
extern int32_t g_qorva_last_sent_observed_arrival_5min_s[QORVA_ZONE_TABLE_SIZE];

// Height class of h metres: rank 0..6, its label and whether it is advisory or higher.
struct QorvaHeightClass {
    int rank;
    std::string label;
    bool active;
};
QorvaHeightClass qorva_height_class(float h);

// Arrival rounded up to the next five-minute mark, 0 for none.
int qorva_arrival_5min_s(int arrival_s);

// Writes the warning check for completed hour h at model second s, or nothing.
void qorva_export_snapshot(int h, int s);

void qorva_clear_last_sent_state();
void qorva_free_wave_zone_map();
