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

// Zone tables indexed by zone id 0..93 (the link's last-sent tables, report_link.h).
constexpr int QORVA_ZONE_TABLE_SIZE = 94;

struct ReportLink;
struct ScenarioRun;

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
void qorva_export_snapshot(const ScenarioRun *run, ReportLink *link, int h, int s);

void qorva_clear_last_sent_state(ReportLink *link);
void qorva_free_wave_zone_map(ReportLink *link);
