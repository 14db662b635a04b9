/*
 * Warning checks: observed and forecast tables per zone, the wave-zone map, the
 * upgrade-only decision and the "warning_check" line.
 */
#include "report/warning_check.h"

#include "core/height_rank.h"

#include "core/grid.h"
#include "core/run.h"
#include "core/zone_overrides.h"
#include "core/stations.h"
#include "report/observation_catalogue.h"
#include "report/observation_reports.h"
#include "report/outbox.h"
#include "report/report_clock.h"
#include "report/report_host.h"
#include "report/report_link.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Condenses station results, observation points and the wave field into one maximum height and one
// earliest arrival per zone, and writes a packet when a forecast has risen or its arrival has
// moved. qorva_export_snapshot drives it: observed values first, then the zone map, then the
// forecast, which reads that map. The forecast is compared with the last-sent tables in the link.
// Those tables are updated only after the packet was written, so they describe the last packet
// that went out.
constexpr int ZONE_WORK_SIZE = 1000;  // zone ids 1..999 are aggregated

// The arrays are indexed directly by zone id. They must start zeroed: an arrival of 0 means none,
// and a maximum of 0 lets only positive heights register.
struct ZoneTables {
    float observed_max[ZONE_WORK_SIZE];
    float forecast_max[ZONE_WORK_SIZE];
    int32_t observed_arrival[ZONE_WORK_SIZE];
    int32_t forecast_arrival[ZONE_WORK_SIZE];
    uint8_t changed[QORVA_ZONE_TABLE_SIZE];
};

// Guards the indexing of ZoneTables as well as choosing zones. Ids 94..999 pass and are collected,
// but the loops that decide and write stop at 93.
bool zone_aggregated(int z) {
    return z >= 1 && z <= 999 && z != 67;
}

// Narrower than zone_aggregated. Only these ids seed the map, so a map cell holds either 0 or an
// id that can appear in a packet.
bool zone_reported(int z) {
    return z >= 1 && z <= 93 && z != 67;
}

// A positive override wins over the grid's own table. Station indices from 12000 up skip the
// override lookup, and without a table the zone is 0, which both zone tests reject.
int station_zone_of(const TsunamiGrid *grid, uint32_t s) {
    int o = s < 12000 ? station_zone_override_id(grid, (int)s) : 0;
    if (o > 0) return o;
    return grid->station_zone ? grid->station_zone[s] : 0;
}

// Zero means no arrival on both sides, so it must not win as the smallest time: a slot of 0 takes
// 900, then 600 replaces it, and a later 0 is ignored.
void earlier_arrival(int32_t &slot, int32_t t) {
    if (t > 0 && (slot == 0 || t < slot)) slot = t;
}

void build_wave_zone_map(const ScenarioRun *run, ReportLink *link) {
    const TsunamiGrid &grid = *run->grid;
    uint64_t n = grid_cell_count(&grid);
    if (link->wave_zone_map && link->wave_zone_map_cells == n) {
        // A buffer of the right size is reused but must be zeroed, since seeding and spreading
        // both treat a nonzero cell as taken.
        memset(link->wave_zone_map.get(), 0, n * sizeof(int32_t));
    } else {
        qorva_free_wave_zone_map(link);
        link->wave_zone_map.reset(new (std::nothrow) int32_t[n]());
        // Without memory the map stays null with a cell count of 0. fill_forecast then returns at
        // once, the forecast maxima stay 0 and the check ends without a packet.
        if (!link->wave_zone_map) return;
        link->wave_zone_map_cells = n;
    }
    int32_t *map = link->wave_zone_map.get();
    std::vector<int32_t> queue;
    queue.reserve(n);
    auto seed = [&](int64_t cell, int zone) {
        // The first seed on a cell keeps it. Stations are seeded before observation points, so a
        // station's zone wins where both share a cell.
        if (cell < 0 || (uint64_t)cell >= n || map[cell] != 0) return;
        map[cell] = zone;
        queue.push_back((int32_t)cell);
    };
    for (uint32_t s = 0; s < grid.station_count; s++) {
        if (!station_is_enabled(&grid, (int)s)) continue;
        int z = station_zone_of(&grid, s);
        if (zone_reported(z)) seed(grid.station_cell[s], z);
    }
    for (int i = 0; i < link->catalogue.count; i++) {
        const ObservationPoint &p = link->catalogue.points[i];
        if (zone_reported(p.preferred_zone_id)) seed(p.sample_cell, p.preferred_zone_id);
    }
    int nx = (int)grid.nx, ny = (int)grid.ny;
    // A breadth-first spread: the queue grows while it is walked, so cells are taken in order of
    // their step distance from a seed and get the zone of a nearest one. Equal distances go to
    // whichever was queued first. Land is not looked at, so zones spread across it too.
    for (size_t head = 0; head < queue.size(); head++) {
        int32_t c = queue[head];
        int x = c % nx, y = c / nx;
        int zone = map[c];
        // Works on coordinates rather than the cell index so that rows do not join at their ends:
        // with nx = 10, cell 9 is x 9, y 0, and its step to x 10 is refused instead of landing on
        // cell 10. Marking before queueing puts a cell in the queue at most once.
        auto spread = [&](int xx, int yy) {
            if (xx < 0 || xx >= nx || yy < 0 || yy >= ny) return;
            int32_t cc = yy * nx + xx;
            if (map[cc] != 0) return;
            map[cc] = zone;
            queue.push_back(cc);
        };
        spread(x + 1, y);
        spread(x - 1, y);
        spread(x, y + 1);
        spread(x, y - 1);
    }
}

void fill_observed(const ScenarioRun *run, ReportLink *link, ZoneTables &t) {
    const TsunamiGrid &grid = *run->grid;
    const TsunamiSim &sim = run->sim;
    for (uint32_t s = 0; s < grid.station_count; s++) {
        if (!station_is_enabled(&grid, (int)s)) continue;
        int z = station_zone_of(&grid, s);
        if (!zone_aggregated(z)) continue;
        if (sim.station_peak[s] > t.observed_max[z]) t.observed_max[z] = sim.station_peak[s];
        if (sim.station_arrival) earlier_arrival(t.observed_arrival[z], sim.station_arrival[s]);
    }
    // Observation points compete for the same slots as stations, so a zone ends up with the
    // highest peak and the earliest arrival of both kinds.
    for (int i = 0; i < link->catalogue.count; i++) {
        int z = qorva_observation_zone_id_for_export(run, link, i);
        if (!zone_aggregated(z)) continue;
        float peak = qorva_observation_note_peak_m(run, link, i, qorva_observation_live_signed_m(run, link, i));
        if (peak > t.observed_max[z]) t.observed_max[z] = peak;
        earlier_arrival(t.observed_arrival[z], link->observation_arrival_s[i]);
    }
}

void fill_forecast(const ScenarioRun *run, const ReportLink *link, ZoneTables &t) {
    const TsunamiGrid &grid = *run->grid;
    const TsunamiSim &sim = run->sim;
    if (!link->wave_zone_map || !sim.max) return;
    uint64_t n = grid_cell_count(&grid);
    // The smaller of the two counts bounds the loop, so the map is not read past its end.
    if (link->wave_zone_map_cells < n) n = link->wave_zone_map_cells;
    bool inverted = qorva_landsea_inverted();
    const int32_t *map = link->wave_zone_map.get();
    for (uint64_t c = 0; c < n; c++) {
        int z = map[c];
        if (!zone_aggregated(z)) continue;
        if (grid.east_open && c < sim.grid_cells && grid.east_open[c]) continue;
        // With the display inverted, the cells whose land value is nonzero count as sea, and the
        // others are skipped.
        bool sea = inverted ? grid.land[c] != 0 : grid.land[c] == 0;
        if (!sea) continue;
        // The wave field's maxima and arrivals are read one row further on than the map and land
        // arrays: cell 0 of the grid is entry nx here.
        float m = sim.max[grid.nx + c];
        if (m > t.forecast_max[z]) t.forecast_max[z] = m;
        if (sim.arrival) earlier_arrival(t.forecast_arrival[z], sim.arrival[grid.nx + c]);
    }
}

std::string arrival_time_text(int five_min_s) {
    return five_min_s > 0 ? qorva_time_text(five_min_s) : std::string("0");
}

}  // namespace

QorvaHeightClass qorva_height_class(float h) {
    // Below and exactly at 0.05 m a height is inactive. Only greater heights become active and
    // reach the table of bounds.
    if (h < 0.05f) return {0, "0m", false};
    if (h == 0.05f) return {1, "0.05m", false};
    // Above 0.05 m the classes are bounded above by these heights (the forecast levels
    // rank with the same rule, products/forecast.h).
    static const float bounds[] = {0.2f, 1.0f, 3.0f, 5.0f, 10.0f};
    const int above = height_rank_above(h, bounds, 5);
    // Both ends are handled apart: "%.0f" would print the 0.2 bound as "0", and 5 lies past the
    // end of bounds. In between, index 1 gives "1m" with rank 2 and index 4 gives "10m" with rank
    // 5.
    if (above == 0) return {1, "0.2m", true};
    if (above == 5) return {6, "10m+", true};
    char buf[16];
    snprintf(buf, sizeof buf, "%.0fm", (double)bounds[above]);
    return {above + 1, buf, true};
}

int qorva_arrival_5min_s(int a) {
    // Rounds up to whole five minutes: 1 and 300 both give 300, 301 gives 600. No arrival stays 0.
    return a > 0 ? (a + 299) / 300 * 300 : 0;
}

void qorva_clear_last_sent_state(ReportLink *link) {
    memset(link->last_sent_observed_rank, 0, sizeof link->last_sent_observed_rank);
    memset(link->last_sent_observed_active, 0, sizeof link->last_sent_observed_active);
    memset(link->last_sent_forecast_rank, 0, sizeof link->last_sent_forecast_rank);
    memset(link->last_sent_forecast_active, 0, sizeof link->last_sent_forecast_active);
    memset(link->last_sent_forecast_arrival_5min_s, 0, sizeof link->last_sent_forecast_arrival_5min_s);
    memset(link->last_sent_observed_arrival_5min_s, 0, sizeof link->last_sent_observed_arrival_5min_s);
}

void qorva_free_wave_zone_map(ReportLink *link) {
    link->wave_zone_map.reset();
    // Zeroed together with the map, so the count does not outlive the buffer it describes.
    link->wave_zone_map_cells = 0;
}

// A negative s stands for the run's current model second. A positive h sets the effective time to
// that full hour, otherwise s is used. Without station zones or station peaks nothing is done.
void qorva_export_snapshot(const ScenarioRun *run, ReportLink *link, int h, int s) {
    const TsunamiGrid *grid = run->grid;
    if (!grid->station_zone || !run->sim.station_peak) return;
    qorva_load_observation_points(run, &link->catalogue);
    int now = run->time_s;
    if (s < 0) s = now;

    // The tables are 16 KB: on the stack of the calling thread, one set per check.
    ZoneTables t{};
    fill_observed(run, link, t);
    // Has to come before fill_forecast, which finds a cell's zone through this map.
    if (grid->station_cell && grid_cell_count(grid) > 0) build_wave_zone_map(run, link);
    fill_forecast(run, link, t);

    int changed_count = 0;
    for (int z = 1; z <= 93; z++) {
        if (z == 67) continue;
        float f = t.forecast_max[z];
        // The same limit at which a height class becomes active. A skipped zone keeps its changed
        // flag at 0 and cannot trigger a packet.
        if (f <= 0.05f) continue;
        int r = qorva_height_class(f).rank;
        int t5 = qorva_arrival_5min_s(t.forecast_arrival[z]);
        bool changed;
        // A zone not active in the last packet counts as changed, and so does a higher rank. A
        // lower rank does not, even if the arrival moved. At equal rank the rounded arrival
        // decides: a move from 1190 to 1195 s stays at 1200 and is ignored, one to 1210 s gives
        // 1500 and counts.
        if (!link->last_sent_forecast_active[z]) changed = true;
        else if (link->last_sent_forecast_rank[z] < r) changed = true;
        else if (link->last_sent_forecast_rank[z] > r) changed = false;
        else changed = t5 != 0 && t5 != link->last_sent_forecast_arrival_5min_s[z];
        t.changed[z] = changed;
        changed_count += changed;
    }
    // Leaves the last-sent tables as they are, so small moves are still measured against the last
    // packet written.
    if (changed_count == 0) return;

    int effective = h > 0 ? h * 3600 : s;
    int64_t sync = qorva_sync_time_raw_s(run, link);
    // Once negatives are removed the value fits an int, as qorva_sync_time_raw_s has already
    // capped it from above.
    if (sync < 0) sync = 0;

    std::string out = "{\"schema\":1,\"type\":\"qorva.tsunami\"";
    qorva_append_key_string(out, "kind", "warning_check");
    qorva_append_format(out, ",\"sim_s\":%d,\"completed_h\":%d", s, h);
    qorva_append_format(out, ",\"computed_model_s\":%d", now);
    qorva_append_format(out, ",\"real_sync_time_s\":%d", (int)sync);
    qorva_append_format(out, ",\"calc_start_delay_s\":%d", link->clock.calc_start_delay_s);
    qorva_append_format(out, ",\"effective_time_s\":%d", effective);
    qorva_append_key_string(out, "effective_time", qorva_time_text(effective).c_str());
    qorva_append_key_string(out, "timer_rule",
                      "3-hour warning_check through 36h; upgrade-only mode; transmit only forecast "
                      "advisory-or-higher upgrade changes");
    qorva_append_key_string(out, "bulletin_class", "forecast_warning_check");
    out += ",\"event_driven\":false,\"is_3hour_check\":true";
    qorva_append_key_string(out, "origin_time", "1日 00:00");
    qorva_append_key_string(out, "issue_time", qorva_time_text(s).c_str());
    qorva_append_key_string(out, "forecast_height_rule", "ceil 0.05/0.2/1/3/5/10/10+; omit below 0.05m");
    out += ",\"arrival_round_min\":5";
    qorva_append_format(out, ",\"changed_zone_count\":%d", changed_count);
    out += ",\"advisory_update_only\":true,\"upgrade_only\":true,\"check_interval_h\":3,"
           "\"forecast_until_h\":36,\"zone_forecast_included\":true,\"zones\":[";

    bool first = true;
    // One changed zone is enough to list all 92 reported zones. The update_changed field tells the
    // reader which of them caused the packet.
    for (int z = 1; z <= 93; z++) {
        if (z == 67) continue;
        float o = t.observed_max[z], f = t.forecast_max[z];
        QorvaHeightClass oc = qorva_height_class(o), fc = qorva_height_class(f);
        int fa = t.forecast_arrival[z], fa5 = qorva_arrival_5min_s(fa);
        int oa = t.observed_arrival[z], oa5 = qorva_arrival_5min_s(oa);
        if (!first) out += ',';
        first = false;
        qorva_append_format(out, "{\"zone\":%d,\"name\":", z);
        qorva_json_escape_append(out, qorva_zone_tts_name_from_id(z));
        qorva_append_key_string(out, "height_step", oc.label.c_str());
        qorva_append_format(out, ",\"height_rank\":%d", oc.rank);
        qorva_append_key_string(out, "forecast_height_step", fc.label.c_str());
        qorva_append_format(out, ",\"forecast_height_rank\":%d", fc.rank);
        qorva_append_format(out, ",\"forecast_raw_max_m\":%.3f", (double)f);
        qorva_append_format(out, ",\"forecast_first_arrival_s\":%d,\"forecast_first_arrival_5min_s\":%d", fa, fa5);
        qorva_append_key_string(out, "forecast_first_arrival_time", arrival_time_text(fa5).c_str());
        qorva_append_key_string(out, "forecast_basis", "wavefield_zone_map");
        qorva_append_key_string(out, "decision_mode", "upgrade_only");
        qorva_append_format(out, ",\"update_changed\":%s", t.changed[z] ? "true" : "false");
        // Rank 1, the class up to 0.2 m, still reads "none" although it is active and can trigger
        // a packet. The wording starts at rank 2, labelled "1m".
        qorva_append_key_string(out, "upgrade_decision", fc.rank >= 2 ? "upgrade_or_keep_to_height" : "none");
        out += ",\"upgrade_effective_s\":0";
        qorva_append_key_string(out, "downgrade_decision", "none");
        qorva_append_format(out, ",\"downgrade_effective_s\":%d", effective);
        qorva_append_key_string(out, "warning_decision", "none");
        qorva_append_format(out, ",\"decision_effective_s\":%d", effective);
        // The observed maximum goes out under two names, as do its height step and rank.
        qorva_append_format(out, ",\"raw_max_m\":%.3f,\"observed_raw_max_m\":%.3f", (double)o, (double)o);
        qorva_append_key_string(out, "observed_height_step", oc.label.c_str());
        qorva_append_format(out, ",\"observed_height_rank\":%d", oc.rank);
        qorva_append_format(out, ",\"first_arrival_s\":%d,\"first_arrival_5min_s\":%d", oa, oa5);
        qorva_append_key_string(out, "first_arrival_time", arrival_time_text(oa5).c_str());
        qorva_append_key_string(out, "downgrade_basis", "observation_points");
        out += '}';
    }
    // The line feed completes the packet, since one packet is one line of the outbox.
    out += "]}\n";

    // Returning before the tables are stored means a lost packet does not count as sent: the next
    // check compares with the older values and can find the same changes again.
    if (!qorva_outbox_append_packet(link, out)) return;

    // Every reported zone is stored, changed or not, because the packet listed them all. A rank
    // lower than before is stored too and becomes the level the next check compares with.
    for (int z = 1; z <= 93; z++) {
        if (z == 67) continue;
        QorvaHeightClass oc = qorva_height_class(t.observed_max[z]);
        QorvaHeightClass fc = qorva_height_class(t.forecast_max[z]);
        link->last_sent_observed_rank[z] = oc.rank;
        link->last_sent_observed_active[z] = oc.active;
        link->last_sent_forecast_rank[z] = fc.rank;
        link->last_sent_forecast_active[z] = fc.active;
        // Kept in rounded form, the same form the next check compares.
        link->last_sent_forecast_arrival_5min_s[z] = qorva_arrival_5min_s(t.forecast_arrival[z]);
        link->last_sent_observed_arrival_5min_s[z] = qorva_arrival_5min_s(t.observed_arrival[z]);
    }
}
