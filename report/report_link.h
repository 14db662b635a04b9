/*
 * The peer report link of one run as a value: its catalogue, what it has seen and
 * queued for every catalogue entry, the event queue, the external clock, the outbox
 * and the warning checks' zone map and last-sent tables.
 *
 * Every function of the link takes the link and the run it reports on (the grid, the
 * wave field, the station results and the model clock are the run's); nothing in
 * report/ keeps state of its own beyond the host (report_host.h), which is filled once
 * at start-up. Two links over two runs share nothing mutable, so the two can step on
 * threads of one process at once and write the outbox lines each writes alone.
 *
 * A link starts empty: its catalogue is read and mapped on first use, or copied from
 * another link over the same grid (report_link_start_like). qorva_reset_export_state
 * (observation_reports.h) brings a link back to this start but for the catalogue, the
 * outbox path and the clock's start delay and pacing.
 *
 * The desktop program and the batch runner hold one link, g_report_link, over their
 * run g_run; the g_qorva_... names below are theirs, references into it.
 */
#pragma once

#include "report/observation_catalogue.h"
#include "report/observation_reports.h"
#include "report/outbox.h"
#include "report/report_clock.h"
#include "report/warning_check.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace report_link_detail {
constexpr std::array<int32_t, QORVA_MAX_OBSERVATION_POINTS> none_yet() {
    std::array<int32_t, QORVA_MAX_OBSERVATION_POINTS> a{};
    for (int32_t &t : a) t = -1;
    return a;
}
}  // namespace report_link_detail

struct ReportLink {
    ObservationCatalogue catalogue;

    // Per catalogue entry since the last reset: the first arrival (model second, 0 =
    // none), the recorded positive peak, whether the first arrival was queued, and the
    // decimetres of the last queued report.
    int32_t observation_arrival_s[QORVA_MAX_OBSERVATION_POINTS] = {};
    float observation_peak_m[QORVA_MAX_OBSERVATION_POINTS] = {};
    uint8_t observation_first_queued[QORVA_MAX_OBSERVATION_POINTS] = {};
    int32_t observation_last_queued_peak_dm[QORVA_MAX_OBSERVATION_POINTS] = {};
    int32_t observation_last_queued_live_dm[QORVA_MAX_OBSERVATION_POINTS] = {};
    // Model second in which each entry's first arrival was queued (-1: not yet). The
    // height updates start at the next five-minute mark, never in that same second.
    std::array<int32_t, QORVA_MAX_OBSERVATION_POINTS> first_queued_at_s = report_link_detail::none_yet();

    // Queued events, oldest first; entries 0 .. observation_event_count - 1 are in use
    // (the storage grows as events come, up to QORVA_MAX_OBSERVATION_EVENTS).
    std::vector<ObservationEvent> observation_event_queue;
    int observation_event_count = 0;

    int next_warning_check_h = 6;   // the next completed model hour to check, 6..36

    ReportClock clock;
    ReportOutbox outbox;

    // Zone id per grid cell, spread from stations and observation points; rebuilt at
    // every check, freed by the reset.
    std::unique_ptr<int32_t[]> wave_zone_map;
    uint64_t wave_zone_map_cells = 0;

    // What the last written warning check said per zone.
    int32_t last_sent_observed_rank[QORVA_ZONE_TABLE_SIZE] = {};
    int32_t last_sent_observed_active[QORVA_ZONE_TABLE_SIZE] = {};
    int32_t last_sent_forecast_rank[QORVA_ZONE_TABLE_SIZE] = {};
    int32_t last_sent_forecast_active[QORVA_ZONE_TABLE_SIZE] = {};
    int32_t last_sent_forecast_arrival_5min_s[QORVA_ZONE_TABLE_SIZE] = {};
    int32_t last_sent_observed_arrival_5min_s[QORVA_ZONE_TABLE_SIZE] = {};
};

// Readies link for another run over the grid of like's run: a copy of like's catalogue
// (as mapped, with the virtual stations of start-up), its clock's pacing and start
// delay, and an outbox of its own at outbox, emptied; the rest as after a reset.
void report_link_start_like(ReportLink *link, const ReportLink &like, const std::filesystem::path &outbox);

// The program's link, over g_run.
extern ReportLink g_report_link;

// The program's link by the names of its parts.
extern ObservationPoint (&g_qorva_observation_points)[QORVA_MAX_OBSERVATION_POINTS];
extern int &g_qorva_observation_point_count;
extern int &g_qorva_observation_points_loaded;

extern int32_t (&g_qorva_observation_arrival_s)[QORVA_MAX_OBSERVATION_POINTS];
extern std::vector<ObservationEvent> &g_qorva_observation_event_queue;
extern int &g_qorva_observation_event_count;
extern int &g_qorva_next_warning_check_h;

extern int &g_qorva_calc_start_delay_s;

extern std::filesystem::path &g_qorva_outbox_path_buf;

