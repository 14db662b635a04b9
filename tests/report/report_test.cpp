// The peer report link on tiny grids: catalogue rules, mapping, rounding, the event
// queue, arrival detection, the two outbox messages and a failing outbox.
#include "core/grid.h"
#include "core/run.h"
#include "core/projection.h"
#include "core/sim.h"
#include "core/sources.h"
#include "core/stations.h"
#include "program/run.h"
#include "platform/status.h"
#include "report/observation_arrival.h"
#include "report/observation_catalogue.h"
#include "report/observation_mapping.h"
#include "report/observation_reports.h"
#include "report/outbox.h"
#include "report/report_clock.h"
#include "report/report_host.h"
#include "report/report_link.h"
#include "report/warning_check.h"
#include "../core/grid_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The test grid is the south-western corner of the default raster (rows from about
// 23.9 N, columns from about 113.9 E); columns 118 and up lie east of 120 E, inside the
// catalogue file's accepted box.
constexpr uint32_t NX = 160, NY = 40;

// The wall clock as the tests see it, in milliseconds. SetUp starts it at 5000 and installs
// test_tick_ms as the host's tick source, so time moves only when a test moves it.
uint64_t g_test_tick_ms = 0;
uint64_t test_tick_ms() { return g_test_tick_ms; }
// Serves as both perf_counter and perf_frequency. Reporting failure for both leaves tick_ms as the
// host's only working time source, so moving g_test_tick_ms is enough to move the sync time.
bool no_counter(int64_t *) { return false; }

// Catalogue entries are placed by degrees, not cells. Going through the projection lets a test
// name a row or column and have the mapping find it again.
float lat_of_row(double y) { return (float)projection_lat_deg_at_row(y); }
float lon_of_col(double x) { return (float)projection_lon_deg_at_col(x); }

// A file that does not exist gives an empty vector, because the first getline fails. The tests
// rely on this to read "nothing was written" and "no file yet" alike.
std::vector<std::string> read_lines(const std::filesystem::path &path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Works on ordered_json because that type keeps keys in the order they stand in the text. Plain
// nlohmann::json sorts them, which would hide a change of key order.
std::vector<std::string> keys_of(const nlohmann::ordered_json &object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

class ReportTest : public ::testing::Test {
protected:
    std::filesystem::path outbox;

    // Puts the shared globals into a known state before each test: grid, host, model time, delay,
    // catalogue and export state. A test that changes another global has to restore it itself.
    void SetUp() override {
        build_grid(grid_fixture::uniform_depths(NX, NY, 100.0f), {});
        g_qorva_host = QorvaHost{};
        g_qorva_host.tick_ms = test_tick_ms;
        g_qorva_host.perf_counter = no_counter;
        g_qorva_host.perf_frequency = no_counter;
        g_run.time_s = 0;
        g_test_tick_ms = 5000;
        g_qorva_calc_start_delay_s = 0;
        outbox = grid_fixture::temp_path("outbox");
        qorva_set_outbox_path(&g_report_link, outbox);
        qorva_clear_observation_catalogue(&g_report_link.catalogue);
        g_qorva_observation_points_loaded = 1;  // tests fill the catalogue themselves
        // Comes after the outbox path is set, because the reset also empties the outbox (see
        // TickWritesChecksOnlyOnTheThreeHourMarks) and has to act on this test's file.
        qorva_reset_export_state(&g_report_link);
    }

    void TearDown() override {
        // The simulation goes first because it was created from the address of g_grid.
        free_simulation(&g_sim);
        free_grid_data(&g_grid);
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove(outbox, ec);
    }

    // Replaces the global grid and simulation together, so a test can call it again at any point,
    // even in a loop. In SetUp it runs on globals that the previous TearDown has already freed, so
    // both free functions must accept that.
    void build_grid(const std::vector<float> &depths, const std::vector<grid_fixture::Station> &stations) {
        free_simulation(&g_sim);
        free_grid_data(&g_grid);
        g_grid = grid_fixture::load_test_grid(NX, NY, depths, stations);
        g_sim = create_simulation(&g_grid);
    }

    // An entry placed on grid cell (x, y), then mapped.
    int add_point_at(const char *id, const char *agency, int x, int y) {
        // Uses the id as the display name too. This only adds the entry: sample_cell and
        // sim_station_no are filled when the test calls qorva_map_observation_points_to_stations.
        // The returned index is right only if the entry was accepted, since it is simply the last
        // one.
        qorva_add_observation_point(&g_report_link.catalogue, id, id, agency, lat_of_row(y), lon_of_col(x));
        return g_qorva_observation_point_count - 1;
    }

    // Cell numbers count the bare grid, row by row, while eta has a border of pad cells and rows
    // of pw. Cell 1730 is 10 * 160 + 130, so it splits into x = 130 and y = 10, and pad is then
    // added to both.
    void set_eta_at_cell(int64_t cell, float eta) {
        int64_t px = cell % NX + g_sim.pad, py = cell / NX + g_sim.pad;
        g_sim.eta[py * g_sim.pw + px] = eta;
    }

    // The program's link on the program's run, its status text on the status line as
    // the driver puts it there.
    void export_tick() {
        std::string message;
        qorva_export_tick(&g_run, &g_report_link, &message);
        // An empty message means there is nothing to announce and the previous status must stay.
        // FailedOutboxWriteKeepsRecordsForTheNextTick depends on this.
        if (!message.empty()) set_status("%s", message.c_str());
    }
    // Runs only the sending half, without arrival detection, so a test can fill the queue by hand
    // and see just those records go out.
    void export_arrivals() {
        std::string message;
        qorva_export_observation_arrivals(&g_run, &g_report_link, &message);
        if (!message.empty()) set_status("%s", message.c_str());
    }

    // Advances the model to second t (and the wall clock with it) and runs one tick.
    void tick_at(int t) {
        // Both clocks move together: t = 600 gives 605000 ms, which is 600 s after SetUp's 5000.
        // No model step is computed, so eta keeps whatever the test put there.
        g_run.time_s = t;
        g_test_tick_ms = 5000 + (uint64_t)t * 1000;
        export_tick();
    }
};

// ---------------------------------------------------------------------------
// Catalogue
// ---------------------------------------------------------------------------

TEST_F(ReportTest, CatalogueLinesFollowTheFileRules) {
    // The expected fields describe the first entry and are checked only when count is not 0.
    // Without a header the sixth column is judged by its value: 120 becomes a station number, 15 a
    // zone. Under a header that names it station, the same 15 is a station number. For NIIJIMA,
    // zone ids 0 and 94 both end as zone 19. The box includes its edges, so 20 N, 150 E is
    // accepted while 19.99 or 150.01 is refused.
    struct Case {
        std::vector<std::string> lines;
        int count;
        const char *agency;
        int zone, station_no;
    } cases[] = {
        {{"X1,Name,,35,140"}, 1, "JMA", 0, 0},
        {{"abashiri,Abashiri,JMA,44.0,144.2"}, 1, "JMA", 1, 0},
        {{"A,B,C,35,140,120"}, 1, "C", 0, 120},
        {{"A,B,C,35,140,15"}, 1, "C", 15, 0},
        {{"id,name,agency,lat,lon,station", "A,B,C,35,140,15"}, 1, "C", 0, 15},
        {{"id,name,agency,lat,lon,zone_id", "NIIJIMA,N,,34.3,139.2,0"}, 1, "JMA", 19, 0},
        {{"id,name,agency,lat,lon,zone_id", "NIIJIMA,N,,34.3,139.2,94"}, 1, "JMA", 19, 0},
        {{"A,B,C,20,150"}, 1, "C", 0, 0},
        {{"A,B,C,19.99,140"}, 0, "", 0, 0},
        {{"A,B,C,35,150.01"}, 0, "", 0, 0},
        {{"# A,B,C,35,140"}, 0, "", 0, 0},
        {{"A,B,C,35"}, 0, "", 0, 0},
    };
    for (const Case &c : cases) {
        // The data line is the last one in each case, so it names the case better than a header
        // would.
        SCOPED_TRACE(c.lines.back());
        // Emptying the catalogue for every case makes index 0 below this case's own entry.
        qorva_clear_observation_catalogue(&g_report_link.catalogue);
        for (const std::string &l : c.lines) {
            // The parser takes a writable, null-terminated char buffer, so it gets a copy and the
            // table's strings stay intact for the trace.
            std::vector<char> buf(l.begin(), l.end());
            buf.push_back('\0');
            qorva_parse_observation_csv_line(&g_report_link.catalogue, buf.data());
        }
        ASSERT_EQ(g_qorva_observation_point_count, c.count);
        if (c.count == 0) continue;
        const ObservationPoint &p = g_qorva_observation_points[0];
        EXPECT_STREQ(p.agency, c.agency);
        EXPECT_EQ(p.preferred_zone_id, c.zone);
        EXPECT_EQ(p.csv_station_no, c.station_no);
    }
}

TEST_F(ReportTest, HeaderOnlyFileGivesTheBuiltInCatalogue) {
    {
        // The inner scope closes the stream, which flushes the header to disk before the loader
        // opens the file. The name is relative, so the file lies in the working directory.
        std::ofstream f("qorva_observation_points.csv");
        f << "id,name,agency,lat,lon\n";
    }
    qorva_clear_observation_catalogue(&g_report_link.catalogue);
    qorva_load_observation_points(&g_run, &g_report_link.catalogue);
    // Removed before the first assertion, so that a failing ASSERT cannot leave the file behind
    // for later tests in the same directory.
    std::filesystem::remove("qorva_observation_points.csv");
    // ASSERT rather than EXPECT, because entries 16 and 35 are read next.
    ASSERT_EQ(g_qorva_observation_point_count, 36);
    EXPECT_STREQ(g_qorva_observation_points[16].obs_id, "IZU_OSHIMA_OKADA");
    EXPECT_STREQ(g_qorva_observation_points[16].agency, "JMA-VIRTUAL");
    EXPECT_EQ(g_qorva_observation_points[35].preferred_zone_id, 66);
}

// ---------------------------------------------------------------------------
// Mapping
// ---------------------------------------------------------------------------

TEST_F(ReportTest, MappingDuplicatesAndStationNumbersBeyondTheCount) {
    // Station numbers count from 1 in the order given, so station 1 is at (130, 10) and station 2
    // at (140, 20).
    build_grid(grid_fixture::uniform_depths(NX, NY, 100.0f),
               {{grid_fixture::cell(NX, 130, 10), 10}, {grid_fixture::cell(NX, 140, 20), 12}});
    int a = add_point_at("A", "JMA", 125, 12);
    int b = add_point_at("B", "JMA", 135, 14);
    int c = add_point_at("C", "JMA", 150, 30);
    // A and B both claim station 2. Both are flagged as duplicates and both still sample at the
    // station's cell, while grid_x and grid_y keep each gauge's own position.
    g_qorva_observation_points[a].csv_station_no = 2;
    g_qorva_observation_points[b].csv_station_no = 2;
    // Only two stations exist, so 99 cannot be looked up. The number is kept as given, and the
    // entry samples the water at its own cell instead.
    g_qorva_observation_points[c].csv_station_no = 99;
    qorva_map_observation_points_to_stations(&g_run, &g_report_link.catalogue);

    const ObservationPoint &pa = g_qorva_observation_points[a], &pb = g_qorva_observation_points[b];
    EXPECT_EQ(pa.csv_station_no_duplicate, 1);
    EXPECT_EQ(pb.csv_station_no_duplicate, 1);
    EXPECT_EQ(pa.sample_cell, grid_fixture::cell(NX, 140, 20));
    EXPECT_EQ(pb.sample_cell, grid_fixture::cell(NX, 140, 20));
    EXPECT_EQ(pa.grid_x, 125);
    EXPECT_EQ(pa.grid_y, 12);
    EXPECT_EQ(pb.grid_x, 135);

    const ObservationPoint &pc = g_qorva_observation_points[c];
    EXPECT_EQ(pc.sim_station_no, 99);
    EXPECT_EQ(pc.csv_station_no_duplicate, 0);
    EXPECT_EQ(pc.sample_cell, grid_fixture::cell(NX, 150, 30));
}

TEST_F(ReportTest, NearestStationAvoidsTheMarkerZone) {
    // The station one cell away lies in zone 67, which has the name outside_forecast_zone. The
    // mapping must pass over it and take station 2, ten cells away in zone 12.
    build_grid(grid_fixture::uniform_depths(NX, NY, 100.0f),
               {{grid_fixture::cell(NX, 131, 10), 67}, {grid_fixture::cell(NX, 140, 10), 12}});
    int i = add_point_at("X", "JMA", 130, 10);
    qorva_map_observation_points_to_stations(&g_run, &g_report_link.catalogue);
    EXPECT_EQ(g_qorva_observation_points[i].sim_station_no, 2);
    EXPECT_EQ(g_qorva_observation_points[i].sample_cell, grid_fixture::cell(NX, 140, 10));
}

TEST_F(ReportTest, WaterCellSearchPrefersShallowWaterNearTheGauge) {
    // On the gauge's own cell 100 m; five cells north a depth 1 m below or above 95.5 m,
    // which the distance penalty of 5 * 5 * 0.18 = 4.5 m brings level with it.
    for (float north_depth : {94.5f, 96.5f}) {
        // The 500 m background is too deep to win, so only the two cells set below compete. The
        // gauge's own cell costs 100. The northern one costs 94.5 + 4.5 = 99 and wins, or 96.5 +
        // 4.5 = 101 and loses.
        std::vector<float> d = grid_fixture::uniform_depths(NX, NY, 500.0f);
        d[grid_fixture::cell(NX, 130, 15)] = 100.0f;
        d[grid_fixture::cell(NX, 130, 20)] = north_depth;
        build_grid(d, {});
        qorva_clear_observation_catalogue(&g_report_link.catalogue);
        // With no stations on this grid the mapping has to search for a water cell, and
        // virtual_coast_cell records that it did so for this entry.
        int i = add_point_at("V", "JMA-VIRTUAL", 130, 15);
        qorva_map_observation_points_to_stations(&g_run, &g_report_link.catalogue);
        const ObservationPoint &p = g_qorva_observation_points[i];
        EXPECT_EQ(p.virtual_coast_cell, 1);
        EXPECT_EQ(p.sample_cell, grid_fixture::cell(NX, 130, north_depth < 95.5f ? 20 : 15)) << north_depth;
    }
}

// ---------------------------------------------------------------------------
// Rounding, queue and arrival detection
// ---------------------------------------------------------------------------

TEST(ReportRounding, DecimetreTable) {
    // Live values round to the nearest decimetre with halves going away from zero, so -0.15
    // becomes -2. Peaks round the same way but never drop below 0, so the same -0.15 gives a peak
    // of 0.
    struct Case {
        float v;
        int live_dm, peak_dm;
    } cases[] = {
        {0.05f, 1, 1}, {0.14f, 1, 1}, {-0.15f, -2, 0}, {0.04f, 0, 0},
        {0.249f, 2, 2}, {0.25f, 3, 3}, {-0.04f, 0, 0}, {12.34f, 123, 123},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(qorva_live_decimetres(c.v), c.live_dm) << c.v;
        EXPECT_EQ(qorva_peak_decimetres(c.v), c.peak_dm) << c.v;
    }
}

TEST_F(ReportTest, QueueRefusesEmptyAndDuplicateReportsAndMarksPeakUpdates) {
    int i = add_point_at("A", "JMA", 130, 10);
    // Here 600 is the five-minute mark, 315 the observed time, then live height, peak height and
    // report kind. The live -0.04 m rounds to 0 but the peak 0.07 m rounds to 1 dm, and one
    // non-zero value is enough to queue the report.
    EXPECT_EQ(qorva_queue_observation_report(&g_run, &g_report_link, i, 600, 315, -0.04f, 0.07f, 1), 1);
    EXPECT_EQ(g_qorva_observation_event_queue[0].live_dm, 0);
    EXPECT_EQ(g_qorva_observation_event_queue[0].peak_dm, 1);
    // Both heights round to 0 dm, so there is nothing to report and the queue refuses it.
    EXPECT_EQ(qorva_queue_observation_report(&g_run, &g_report_link, i, 600, 315, 0.04f, 0.04f, 1), 0);
    EXPECT_EQ(qorva_queue_observation_report(&g_run, &g_report_link, i, 600, 315, -0.04f, 0.07f, 1), 0);  // duplicate
    EXPECT_EQ(qorva_queue_observation_report(&g_run, &g_report_link, i, 600, 315, 0.2f, 0.07f, 1), 1);    // live changed

    // The peak is compared with the last one queued for this entry, in decimetres: 0.3 m is 3, the
    // earlier 0.07 m was 1, hence a delta of 2.
    EXPECT_EQ(qorva_queue_observation_report(&g_run, &g_report_link, i, 900, 315, 0.3f, 0.3f, 2), 1);
    EXPECT_EQ(g_qorva_observation_event_queue[2].peak_updated, 1);
    EXPECT_EQ(g_qorva_observation_event_queue[2].peak_delta_dm, 2);
    // 0.34 m still rounds to 3 dm, so the peak does not count as updated. The report is queued all
    // the same because its mark, 1200, is new.
    EXPECT_EQ(qorva_queue_observation_report(&g_run, &g_report_link, i, 1200, 315, 0.3f, 0.34f, 2), 1);
    EXPECT_EQ(g_qorva_observation_event_queue[3].peak_updated, 0);
    // 0.35 m rounds up to 4 dm, one more than the 3 queued before.
    EXPECT_EQ(qorva_queue_observation_report(&g_run, &g_report_link, i, 1500, 315, 0.3f, 0.35f, 2), 1);
    EXPECT_EQ(g_qorva_observation_event_queue[4].peak_updated, 1);
    EXPECT_EQ(g_qorva_observation_event_queue[4].peak_delta_dm, 1);

    // A mark of 0 is refused whatever the heights.
    EXPECT_EQ(qorva_queue_observation_report(&g_run, &g_report_link, i, 0, 315, 1.0f, 1.0f, 2), 0);
    // Index 5 lies beyond the single catalogue entry and must be refused rather than read.
    EXPECT_EQ(qorva_queue_observation_report(&g_run, &g_report_link, 5, 600, 315, 1.0f, 1.0f, 2), 0);
}

TEST_F(ReportTest, ArrivalStartsAtTheRiseAndReportsAtFiveMinuteMarks) {
    int i = add_point_at("A", "JMA", 130, 10);
    qorva_map_observation_points_to_stations(&g_run, &g_report_link.catalogue);
    int64_t cell = g_qorva_observation_points[i].sample_cell;
    // A negative cell means that the mapping found no place to sample. Stopping here keeps
    // set_eta_at_cell from writing outside the array.
    ASSERT_GE(cell, 0);
    // Detection works on the height converted to the shoreline. Dividing by the factor for 100 m
    // of water makes the converted values exactly the -0.3 m and 0.1 m meant below.
    const float factor = station_shoreline_equiv_factor(100.0f);

    set_eta_at_cell(cell, -0.3f / factor);  // drawdown: no arrival
    tick_at(300);
    // An arrival time of 0 stands for "not arrived yet".
    EXPECT_EQ(g_qorva_observation_arrival_s[i], 0);

    set_eta_at_cell(cell, 0.1f / factor);
    tick_at(315);
    // The arrival keeps the second of the rise, 315, but its report waits for the next five-minute
    // mark, 600. That is why nothing is queued here or at 585.
    EXPECT_EQ(g_qorva_observation_arrival_s[i], 315);
    EXPECT_EQ(g_qorva_observation_event_count, 0);
    tick_at(585);
    EXPECT_EQ(g_qorva_observation_event_count, 0);

    tick_at(600);  // first arrival due at 600; no height update in that same second
    // A second tick within the same second must not add a kind 2 height update next to the kind 1
    // first arrival.
    export_tick();
    ASSERT_EQ(g_qorva_observation_event_count, 1);
    EXPECT_EQ(g_qorva_observation_event_queue[0].report_kind, 1);
    EXPECT_EQ(g_qorva_observation_event_queue[0].report_bucket_s, 600);
    EXPECT_EQ(g_qorva_observation_event_queue[0].observed_time_s, 315);

    // 615 is not a five-minute mark, so the next report, a height update, comes at 900.
    tick_at(615);
    EXPECT_EQ(g_qorva_observation_event_count, 1);
    tick_at(900);
    ASSERT_EQ(g_qorva_observation_event_count, 2);
    EXPECT_EQ(g_qorva_observation_event_queue[1].report_kind, 2);
    EXPECT_EQ(g_qorva_observation_event_queue[1].report_bucket_s, 900);
}

// The mark is the arrival time rounded up to a multiple of 300 s, and a time already on a mark
// stays there: 315 waits for 600, but 300 is reported at 300.
TEST_F(ReportTest, ArrivalOnAFiveMinuteMarkIsReportedAtOnce) {
    int i = add_point_at("A", "JMA", 130, 10);
    qorva_map_observation_points_to_stations(&g_run, &g_report_link.catalogue);
    set_eta_at_cell(g_qorva_observation_points[i].sample_cell, 1.0f);
    tick_at(300);
    ASSERT_EQ(g_qorva_observation_event_count, 1);
    EXPECT_EQ(g_qorva_observation_event_queue[0].report_bucket_s, 300);
    EXPECT_EQ(g_qorva_observation_event_queue[0].report_kind, 1);
}

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

TEST(ReportTexts, TimeTextAndJsonEscape) {
    // Days count from 1 and seconds round to the nearest minute. 5370 s is 89.5 minutes and
    // becomes 01:30, while 29 s past midnight rounds back to 00:00.
    EXPECT_EQ(qorva_time_text(0), "1日 00:00");
    EXPECT_EQ(qorva_time_text(5370), "1日 01:30");
    EXPECT_EQ(qorva_time_text(600), "1日 00:10");
    EXPECT_EQ(qorva_time_text(86400 + 29), "2日 00:00");
    std::string out;
    // The function writes the surrounding quotes itself and appends to what is already in the
    // string, hence the clear before the next call.
    qorva_json_escape_append(out, "a\"b\\c\x01\n");
    EXPECT_EQ(out, "\"a\\\"b\\\\c\\u0001\\n\"");
    out.clear();
    // A null text is written as an empty JSON string, so the packet stays valid.
    qorva_json_escape_append(out, nullptr);
    EXPECT_EQ(out, "\"\"");
    EXPECT_STREQ(qorva_zone_tts_name_from_id(91), "インチョン・キョンギ 南部 沿岸");
    EXPECT_STREQ(qorva_zone_tts_name_from_id(67), "outside_forecast_zone");
}

// ---------------------------------------------------------------------------
// Observation arrival packets
// ---------------------------------------------------------------------------

TEST_F(ReportTest, ArrivalPacketCarriesDueRecordsInKeyOrder) {
    int a = add_point_at("A", "JMA", 130, 10);
    int b = add_point_at("B", "JMA", 140, 20);
    qorva_map_observation_points_to_stations(&g_run, &g_report_link.catalogue);
    // Sync time counts from this call, so it has to run before the wall clock is moved.
    qorva_realtime_start_if_needed(&g_run, &g_report_link);
    ASSERT_EQ(qorva_queue_observation_report(&g_run, &g_report_link, a, 600, 590, 0.1f, 0.4f, 1), 1);
    ASSERT_EQ(qorva_queue_observation_report(&g_run, &g_report_link, b, 900, 880, -0.3f, 0.2f, 2), 1);

    g_test_tick_ms += 899 * 1000;  // sync 899: only the first is due
    export_arrivals();
    g_test_tick_ms += 1000;
    export_arrivals();
    export_arrivals();  // nothing left: no third line

    std::vector<std::string> lines = read_lines(outbox);
    // ASSERT because both lines are indexed below. The third export found every record already
    // sent and must not have written an empty packet.
    ASSERT_EQ(lines.size(), 2u);
    auto first = nlohmann::ordered_json::parse(lines[0]);
    EXPECT_EQ(first["observation_count"], 1);
    EXPECT_EQ(first["effective_time_s"], 600);
    EXPECT_EQ(first["effective_time"], "1日 00:10");
    EXPECT_EQ(first["sim_s"], 899);
    EXPECT_EQ(first["contains_height_updates"], false);
    const std::vector<std::string> header = {
        "schema", "type", "kind", "bulletin_class", "event_driven", "is_3hour_check", "sim_s",
        "computed_model_s", "real_elapsed_s", "real_sync_time_s", "realtime_speed_factor",
        "realtime_speed_rule", "calc_start_delay_s", "effective_time_s", "effective_time", "issue_time",
        "origin_time", "timer_rule", "height_rule", "packet_meaningful_update_rule", "observation_count",
        "contains_height_updates", "packet_meaningful_update", "observations"};
    // Comparing the whole key list catches a missing, added or moved field at once. Reading the
    // fields one by one would not notice their order.
    EXPECT_EQ(keys_of(first), header);

    const auto &rec = first["observations"][0];
    EXPECT_EQ(keys_of(rec).size(), 69u);
    EXPECT_EQ(keys_of(rec).front(), "obs_index");
    EXPECT_EQ(keys_of(rec).back(), "arrival_condition");
    // The record's live height is 0.1 m and its peak 0.4 m, and here the peak is reported. In the
    // second packet the live -0.3 m is reported instead of the 0.2 m peak.
    EXPECT_EQ(rec["height_m"], 0.4);
    EXPECT_EQ(rec["reported_height_source"], "positive_peak");
    // Observed at 590 s, which rounds to the tenth minute and so reads the same as the 600 mark.
    EXPECT_EQ(rec["observed_time"], "1日 00:10");

    auto second = nlohmann::ordered_json::parse(lines[1]);
    const auto &r2 = second["observations"][0];
    EXPECT_EQ(r2["obs_index0"], 1);
    EXPECT_EQ(r2["height_m"], -0.3);
    EXPECT_EQ(r2["reported_height_source"], "live_level");
    EXPECT_EQ(r2["drawdown_m"], 0.3);
    EXPECT_EQ(r2["level_label"], "-0.3m");
    EXPECT_EQ(r2["rise"], "+");
    EXPECT_EQ(second["contains_height_updates"], true);
    // rfind with position 0 returns 0 only when the status begins with this text, so whatever
    // follows it is left open.
    EXPECT_EQ(std::string(g_status).rfind("Sent QORVA observation_arrival: 1 observation(s), sync 900s", 0), 0u);
}

TEST_F(ReportTest, FailedOutboxWriteKeepsRecordsForTheNextTick) {
    int a = add_point_at("A", "JMA", 130, 10);
    qorva_map_observation_points_to_stations(&g_run, &g_report_link.catalogue);
    qorva_realtime_start_if_needed(&g_run, &g_report_link);
    g_qorva_calc_start_delay_s = 600;  // everything up to 600 is due at once
    ASSERT_EQ(qorva_queue_observation_report(&g_run, &g_report_link, a, 600, 590, 0.1f, 0.4f, 1), 1);

    // The parent directory does not exist, so the file cannot be opened and the append fails.
    qorva_set_outbox_path(&g_report_link, outbox.parent_path() / "no_such_directory" / "outbox.jsonl");
    strcpy(g_status, "before");
    export_arrivals();
    // A record is marked sent only once its line is written. After a failure it stays queued and
    // the status line is left alone.
    EXPECT_EQ(g_qorva_observation_event_queue[0].sent, 0);
    EXPECT_STREQ(g_status, "before");

    qorva_set_outbox_path(&g_report_link, outbox);
    // The same record goes out on the retry, and exactly once: the file ends with a single line.
    export_arrivals();
    EXPECT_EQ(g_qorva_observation_event_queue[0].sent, 1);
    EXPECT_EQ(read_lines(outbox).size(), 1u);
}

TEST_F(ReportTest, FailedAppendsAreCountedWithTheirReason) {
    qorva_outbox_truncate(&g_report_link);
    // Two counters are followed here. The failed count is the total since the last truncate. The
    // failing count covers the present run of failures and is back at 0 once an append has
    // succeeded.
    EXPECT_EQ(qorva_outbox_failed_append_count(&g_report_link), 0);
    qorva_set_outbox_path(&g_report_link, outbox.parent_path() / "no_such_directory" / "outbox.jsonl");
    EXPECT_FALSE(qorva_outbox_append_packet(&g_report_link, "{}\n"));
    EXPECT_FALSE(qorva_outbox_append_packet(&g_report_link, "{}\n"));
    EXPECT_EQ(qorva_outbox_failed_append_count(&g_report_link), 2);
    EXPECT_EQ(qorva_outbox_failing_append_count(&g_report_link), 2);
    // This is the system's text for a missing path, so it depends on the platform's wording.
    EXPECT_EQ(qorva_outbox_last_error(&g_report_link), "No such file or directory");
    qorva_set_outbox_path(&g_report_link, outbox);
    EXPECT_TRUE(qorva_outbox_append_packet(&g_report_link, "{}\n"));
    EXPECT_EQ(qorva_outbox_failed_append_count(&g_report_link), 2);   // lost packets stay counted
    EXPECT_EQ(qorva_outbox_failing_append_count(&g_report_link), 0);
    qorva_outbox_truncate(&g_report_link);
    EXPECT_EQ(qorva_outbox_failed_append_count(&g_report_link), 0);
}

// Catalogue names come from a file: whatever their bytes, every outbox line is valid
// UTF-8 that strict JSON readers accept.
TEST(OutboxJson, StringsAreValidUtf8) {
    // Each byte that belongs to no well-formed character becomes its own U+FFFD (EF BF BD), so a
    // three-byte surrogate gives three of them. A character cut off by the end of the string is
    // dropped instead. Some literals are split in two because a hex escape would otherwise swallow
    // a following letter such as B or a.
    const struct {
        const char *text;
        const char *json;
    } cases[] = {
        {"Miyako", "\"Miyako\""},
        {"\xE5\xAE\xAE\xE5\x8F\xA4", "\"\xE5\xAE\xAE\xE5\x8F\xA4\""},               // whole characters kept
        {"\xE5\xAE\xAE\xE5\x8F", "\"\xE5\xAE\xAE\""},                           // cut inside the last one
        {"A\xFF" "B", "\"A\xEF\xBF\xBD" "B\""},                                  // not UTF-8 at all
        {"\x80x", "\"\xEF\xBF\xBDx\""},                                         // stray continuation byte
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                             // overlong '/'
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},                // a surrogate
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},   // beyond U+10FFFF
        {"\xE5\xAE" "a", "\"\xEF\xBF\xBD\xEF\xBF\xBD" "a\""},                          // cut, then more text
        {"q\"\\\n\x01", "\"q\\\"\\\\\\n\\u0001\""},
    };
    for (const auto &c : cases) {
        std::string out;
        qorva_json_escape_append(out, c.text);
        EXPECT_EQ(out, c.json) << c.text;
        nlohmann::json parsed;
        // nlohmann's parser rejects invalid UTF-8, so this checks the output independently of the
        // expected strings above.
        EXPECT_NO_THROW(parsed = nlohmann::json::parse(out)) << out;
    }
}

// ---------------------------------------------------------------------------
// Warning checks
// ---------------------------------------------------------------------------

class WarningCheckTest : public ReportTest {
protected:
    // Zone 10 around a station at (20, 10), zone 12 around one at (120, 10).
    void SetUp() override {
        // The base SetUp comes first because it empties the outbox and builds a grid without
        // stations, which the next call then replaces.
        ReportTest::SetUp();
        build_grid(grid_fixture::uniform_depths(NX, NY, 100.0f),
                   {{grid_fixture::cell(NX, 20, 10), 10}, {grid_fixture::cell(NX, 120, 10), 12}});
    }
    // Only x = 20 (zone 10) and x = 120 (zone 12) hit a station. These arrays are not indexed with
    // pad and pw as eta is, but one row past the cell number: for x = 20 the cell is 1620 and the
    // entry is 1780.
    void set_zone_forecast(int x, float max_m, int arrival_s) {
        int64_t c = grid_fixture::cell(NX, x, 10);
        g_sim.max[NX + c] = max_m;
        g_sim.arrival[NX + c] = arrival_s;
    }
    // Reads the outbox afresh on every call. Each line counts as a warning check, which holds
    // because these tests add no observation points that could send arrivals.
    std::vector<nlohmann::ordered_json> checks() {
        std::vector<nlohmann::ordered_json> out;
        for (const std::string &l : read_lines(outbox)) out.push_back(nlohmann::ordered_json::parse(l));
        return out;
    }
};

TEST_F(WarningCheckTest, UpgradeOnlyDecision) {
    set_zone_forecast(20, 0.15f, 1190);
    qorva_export_snapshot(&g_run, &g_report_link, 6, 6 * 3600);
    ASSERT_EQ(checks().size(), 1u);
    // Zones are listed in order from 1, so index 9 is zone 10. Its 0.15 m falls in the 0.2m step,
    // and the arrival at 1190 s is rounded up to the mark 1200.
    auto z10 = checks()[0]["zones"][9];
    EXPECT_EQ(z10["zone"], 10);
    EXPECT_EQ(z10["forecast_height_step"], "0.2m");
    EXPECT_EQ(z10["update_changed"], true);
    EXPECT_EQ(z10["forecast_first_arrival_5min_s"], 1200);
    EXPECT_EQ(checks()[0]["zones"].size(), 92u);
    EXPECT_EQ(checks()[0]["changed_zone_count"], 1);

    set_zone_forecast(20, 0.18f, 1190);  // same class, same arrival
    qorva_export_snapshot(&g_run, &g_report_link, 9, 9 * 3600);
    EXPECT_EQ(checks().size(), 1u);

    // 1210 s rounds up to 1500 where 1190 gave 1200, so a later arrival is enough to write a new
    // check even though the height step is the same.
    set_zone_forecast(20, 0.18f, 1210);  // same class, arrival moves to the next mark
    qorva_export_snapshot(&g_run, &g_report_link, 12, 12 * 3600);
    ASSERT_EQ(checks().size(), 2u);

    set_zone_forecast(20, 3.5f, 1210);
    qorva_export_snapshot(&g_run, &g_report_link, 15, 15 * 3600);
    ASSERT_EQ(checks().size(), 3u);
    EXPECT_EQ(checks()[2]["zones"][9]["forecast_height_step"], "5m");

    set_zone_forecast(20, 0.8f, 1210);  // a downgrade alone writes nothing
    qorva_export_snapshot(&g_run, &g_report_link, 18, 18 * 3600);
    EXPECT_EQ(checks().size(), 3u);

    set_zone_forecast(120, 0.5f, 2000);  // another zone triggers; zone 10 now stored at rank 2
    qorva_export_snapshot(&g_run, &g_report_link, 21, 21 * 3600);
    ASSERT_EQ(checks().size(), 4u);
    // The zone fell from 3.5 m to 0.8 m, yet it is not marked as changed. It is listed only
    // because zone 12 caused the check.
    EXPECT_EQ(checks()[3]["zones"][9]["update_changed"], false);
    // 2.0 m is the 3m step, below the 5m sent at hour 15, and still counts as an upgrade. The
    // comparison is with what the hour 21 check carried for the zone, not with the highest step
    // ever sent.
    set_zone_forecast(20, 2.0f, 1210);
    qorva_export_snapshot(&g_run, &g_report_link, 24, 24 * 3600);
    ASSERT_EQ(checks().size(), 5u);
    EXPECT_EQ(checks()[4]["zones"][9]["forecast_height_step"], "3m");
    EXPECT_EQ(checks()[4]["zones"][9]["update_changed"], true);
}

TEST_F(WarningCheckTest, ExactlyFiveCentimetresIsNeverAChange) {
    set_zone_forecast(20, 0.05f, 0);
    qorva_export_snapshot(&g_run, &g_report_link, 6, 6 * 3600);
    EXPECT_TRUE(checks().empty());
    // Zone 12 triggers the check here, so that zone 10's record can be examined: it has a step and
    // rank 1, but is not marked as changed.
    set_zone_forecast(120, 1.5f, 0);
    qorva_export_snapshot(&g_run, &g_report_link, 9, 9 * 3600);
    ASSERT_EQ(checks().size(), 1u);
    auto z10 = checks()[0]["zones"][9];
    EXPECT_EQ(z10["forecast_height_step"], "0.05m");
    EXPECT_EQ(z10["forecast_height_rank"], 1);
    EXPECT_EQ(z10["update_changed"], false);
    // An arrival of 0 is written as the plain text "0" and not as a time of day.
    EXPECT_EQ(z10["forecast_first_arrival_time"], "0");
    EXPECT_EQ(keys_of(checks()[0]).size(), 25u);
    EXPECT_EQ(keys_of(checks()[0]).back(), "zones");
    EXPECT_EQ(keys_of(z10).size(), 27u);
}

TEST_F(WarningCheckTest, TickWritesChecksOnlyOnTheThreeHourMarks) {
    set_zone_forecast(20, 0.5f, 900);
    // One 15-second tick before the mark writes nothing. The tick on the mark writes the check and
    // moves the next one from hour 6 to hour 9.
    tick_at(6 * 3600 - 15);
    EXPECT_TRUE(checks().empty());
    tick_at(6 * 3600);
    EXPECT_EQ(checks().size(), 1u);
    EXPECT_EQ(g_qorva_next_warning_check_h, 9);
    // A reset must both empty the outbox and bring the schedule back to hour 6, or a restarted run
    // would miss its first check.
    qorva_reset_export_state(&g_report_link);
    EXPECT_TRUE(read_lines(outbox).empty());
    EXPECT_EQ(g_qorva_next_warning_check_h, 6);
}

// ---------------------------------------------------------------------------
// Links as values
// ---------------------------------------------------------------------------

namespace fs = std::filesystem;

// Binary mode avoids newline translation, so two outboxes can be compared byte for byte. A missing
// file gives an empty string, so callers must also check for content.
std::string read_bytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One run over the shipped grid with the example sources scaled, and its own link
// started like the given one: every step as the driver does it, then a warning check
// at the end. Returns the outbox's bytes.
std::string run_with_link(const TsunamiGrid *grid, float scale, const ReportLink &like, const fs::path &outbox) {
    // Run, simulation, sources and link are all local, which is what allows two calls to run at
    // once on one grid. The grid is only borrowed: the caller uses it for several runs and frees
    // it at the end.
    ScenarioRun run;
    run.grid = grid;
    std::string error;
    run.sim = create_simulation(grid, SimSettings{}, &error);
    // EXPECT throughout, since ASSERT returns without a value and cannot be used in a function
    // that returns a string.
    EXPECT_EQ(error, "");
    EXPECT_EQ(load_sources_csv(&run.sources, TSUNAMI_SOURCE_DIR "/data/examples/tohoku_megathrust.csv", &error), 1)
        << error;
    for (size_t i = 0; i < run.sources.count; i++) run.sources.items[i].height_m *= scale;
    apply_sources_to_simulation(grid, &run.sim, &run.sources);

    auto link = std::make_unique<ReportLink>();
    report_link_start_like(link.get(), like, outbox);
    std::string message;
    for (int i = 0; i < 240; i++) {
        // The order matters: the real-time clock is started before the first step, and the export
        // follows each step so that it sees the new model state.
        qorva_realtime_start_if_needed(&run, link.get());
        scenario_run_step(&run);
        qorva_export_tick(&run, link.get(), &message);
    }
    // Asks for a check directly, so one is attempted even if 240 steps do not reach a three-hour
    // mark. The hour is given as 6 while the time is the run's real one.
    qorva_export_snapshot(&run, link.get(), 6, run.time_s);
    EXPECT_EQ(qorva_unsent_report_count(link.get()), 0);
    EXPECT_EQ(qorva_outbox_failed_append_count(link.get()), 0);
    scenario_run_free(&run);
    return read_bytes(outbox);
}

TEST(ReportLinks, TwoLinksOnTwoThreadsWriteWhatEachWritesAlone) {
    std::string error;
    TsunamiGrid grid = load_grid_data(TSUNAMI_SOURCE_DIR "/data/tsunami_data.bin", &error);
    ASSERT_EQ(error, "");
    // Replaces the hand-moved clock that the fixture tests leave behind in this global.
    g_qorva_host = QorvaHost{};
    // What the runs' links start from: the built-in catalogue mapped onto the grid
    // before any simulation exists, as at start-up, and the model clock.
    auto like = std::make_unique<ReportLink>();
    ScenarioRun start;
    start.grid = &grid;
    qorva_load_builtin_observation_points(&like->catalogue);
    qorva_map_observation_points_to_stations(&start, &like->catalogue);
    like->catalogue.loaded = 1;
    // Packets carry elapsed and sync times. Taken from the wall clock they would differ from run
    // to run, and comparing bytes would be meaningless.
    like->clock.model_paced = true;
    qorva_set_calc_start_delay_s(like.get(), 120);
    const float scales[2] = {1.0f, 0.4f};
    // The program's link is global, so its queue length and path are noted now and compared after
    // all the runs.
    const int program_events = g_qorva_observation_event_count;
    const fs::path program_outbox = g_qorva_outbox_path_buf;
    const fs::path dir = grid_fixture::temp_path("report_links");
    fs::create_directories(dir);

    std::string alone[2], together[2];
    // Each scale is run by itself first, one after the other, to give the bytes that the threaded
    // runs must reproduce. Every run has its own outbox file.
    for (int k = 0; k < 2; k++) alone[k] = run_with_link(&grid, scales[k], *like, dir / ("alone" + std::to_string(k)));
    std::vector<std::thread> threads;
    for (int k = 0; k < 2; k++)
        threads.emplace_back(
            [&, k] { together[k] = run_with_link(&grid, scales[k], *like, dir / ("together" + std::to_string(k))); });
    // The lambdas hold references to local variables and write into together, each to its own
    // element. Joining must come before those results are read and before the grid is freed.
    for (std::thread &t : threads) t.join();

    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(k);
        // Without these two searches a pair of empty outboxes would pass the equality check below.
        EXPECT_NE(alone[k].find("\"kind\":\"observation_arrival\""), std::string::npos);
        EXPECT_NE(alone[k].find("\"kind\":\"warning_check\""), std::string::npos);
        EXPECT_EQ(together[k], alone[k]);
    }
    // The two scales must give different output. Otherwise a mix-up between the two links would go
    // unnoticed in the comparison above.
    EXPECT_NE(alone[0], alone[1]);
    // The program's link was never touched.
    EXPECT_EQ(g_qorva_observation_event_count, program_events);
    EXPECT_EQ(g_qorva_outbox_path_buf, program_outbox);
    free_grid_data(&grid);
    fs::remove_all(dir);
}

}  // namespace
