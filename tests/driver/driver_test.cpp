/*
 * The driver on a tiny grid: the transmit-only cap, the timer tick, restarts and their
 * status lines, loading sources, the zone file name rule and saving the result files.
 */
#include "app/file_dialogs.h"
#include "core/run.h"
#include "driver/driver.h"
#include "driver/hosts.h"
#include "driver/startup.h"

#include "core/gauges.h"
#include "core/grid.h"
#include "core/projection.h"
#include "core/sim.h"
#include "core/sources.h"
#include "program/run.h"
#include "platform/status.h"
#include "platform/fake/fake_platform.h"
#include "source/brush.h"
#include "source/fault.h"
#include "source/node_tune.h"
#include "source/undo.h"
#include "driver/driver.h"
#include "tests/core/grid_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The width and height differ, so an index that mixes up rows and columns lands on another cell.
// Cells are stored row by row: (7, 5) is 5 * 12 + 7 = 67.
constexpr uint32_t NX = 12, NY = 10;
constexpr int LAND_X = 2, LAND_Y = 2;

// Creates the directory on each call, so a test can write into it at once. The process id in the
// name keeps test processes running at the same time out of each other's files.
std::filesystem::path temp_dir() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("driver_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Binary mode keeps each newline as one byte on every platform. The stream closes on return, so
// the text is on disk before the caller loads the file.
void write_text(const std::filesystem::path &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Gives each test a fresh set of the globals the driver works on: grid, simulation, sources, undo
// stack, settings and status. The tests call driver functions directly and then read those globals
// back, while the fake platform queues dialog answers and records the dialogs and message boxes
// that were asked for. Anything a test changes beyond what SetUp and TearDown cover, such as the
// gauge set, it has to put back itself.
class DriverTest : public ::testing::Test {
protected:
    // The order matters: the simulation is sized and built from the grid, so the grid has to be
    // loaded first. The status becomes "start" last, so a test that still finds "start" knows that
    // nothing wrote a status since.
    void SetUp() override {
        fake_reset();
        std::vector<float> depths = grid_fixture::uniform_depths(NX, NY, 100.0f);
        // Depth 0 makes cell (2, 2), index 2 * 12 + 2 = 26, the only land cell. The blocked source
        // and the refused gauge are both placed there.
        depths[LAND_Y * NX + LAND_X] = 0.0f;
        g_grid = grid_fixture::load_test_grid(NX, NY, depths, {{grid_fixture::cell(NX, 6, 5), 11}});
        set_wave_step_threads(1);   // a grid this small gains nothing from more
        g_sim = create_simulation(&g_grid);
        program_settings_reset();
        source_list_free(&g_sources);
        source_undo_clear();
        set_status("start");
    }
    // Frees the simulation before the grid it was made from, and removes the files so that the
    // next test in this process starts with an empty directory.
    void TearDown() override {
        source_undo_clear();
        source_list_free(&g_sources);
        free_simulation(&g_sim);
        free_grid_data(&g_grid);
        std::filesystem::remove_all(temp_dir());
    }
};

const char *const CAP_TEXT =
    "QORVA transmit-only simulation limit reached: 60h. Model stopped; pending observation reports keep using "
    "wall-clock 1x.";

}  // namespace

// The clock starts ten steps below the cap and a tick makes four steps, so the third tick has to
// stop halfway, after two. The limit of 100 ticks keeps the loop finite if the model never stops.
TEST_F(DriverTest, RunStopsAtExactlyTheTransmitCap) {
    g_time_s = TRANSMIT_ONLY_LIMIT_S - 10 * MODEL_STEP_S;
    g_running = 1;
    int ticks = 0;
    while (g_running && ticks < 100) {
        driver_timer_tick();
        ++ticks;
    }
    EXPECT_EQ(g_running, 0);
    EXPECT_EQ(g_time_s, TRANSMIT_ONLY_LIMIT_S);
    EXPECT_EQ(ticks, 3);   // 4 + 4 + 2 steps
    EXPECT_STREQ(g_status, CAP_TEXT);

    // Another status is set first so that the final check proves the text was written again. A
    // refused advance_one_step reports the cap each time it is called, not just when the cap is
    // first reached.
    set_status("other");
    driver_step();
    EXPECT_EQ(g_time_s, TRANSMIT_ONLY_LIMIT_S);
    EXPECT_FALSE(advance_one_step(&g_run));
    EXPECT_STREQ(g_status, CAP_TEXT);
}

// With a 15 s step, 10 s below the cap is too close: the step would end 5 s past it. The call
// returns false, yet the clock is set to the cap itself and the run stops.
TEST_F(DriverTest, StepThatWouldPassTheCapIsNotMade) {
    g_time_s = TRANSMIT_ONLY_LIMIT_S - 10;
    g_running = 1;
    EXPECT_FALSE(advance_one_step(&g_run));
    EXPECT_EQ(g_time_s, TRANSMIT_ONLY_LIMIT_S);
    EXPECT_EQ(g_running, 0);

    // Exactly one step below the cap, the step is made and returns true, and the cap text already
    // appears with it. This also shows that advance_one_step works while g_running is 0.
    g_time_s = TRANSMIT_ONLY_LIMIT_S - 15;
    EXPECT_TRUE(advance_one_step(&g_run));
    EXPECT_EQ(g_time_s, TRANSMIT_ONLY_LIMIT_S);
    EXPECT_STREQ(g_status, CAP_TEXT);

    // Step at the cap: nothing moves, and the status says so and how to go on.
    driver_step();
    EXPECT_EQ(g_time_s, TRANSMIT_ONLY_LIMIT_S);
    EXPECT_STREQ(g_status,
                 "Transmit-only limit of 60h holds: no step taken. Ctrl+R (transmit-only render off) lifts it.");
}

// Same start as in the test before, but two steps of 15 s go through: -10 + 30 = 20 s past the
// limit. The run goes on and no status is written.
TEST_F(DriverTest, WithoutTransmitModeTheModelRunsPastSixtyHours) {
    g_qorva_transmit_mode = 0;
    g_time_s = TRANSMIT_ONLY_LIMIT_S - 10;
    g_running = 1;
    EXPECT_TRUE(advance_one_step(&g_run));
    EXPECT_TRUE(advance_one_step(&g_run));
    EXPECT_EQ(g_time_s, TRANSMIT_ONLY_LIMIT_S + 20);
    EXPECT_EQ(g_running, 1);
    EXPECT_STREQ(g_status, "start");
}

TEST_F(DriverTest, TimerTickAdvancesAndAsksForRepaints) {
    EXPECT_FALSE(driver_timer_tick());   // stopped: no step, no repaint
    EXPECT_EQ(g_time_s, 0);

    g_running = 1;
    g_qorva_transmit_mode = 0;
    EXPECT_TRUE(driver_timer_tick());
    // One tick is four steps of 15 s, the default number of steps per frame.
    EXPECT_EQ(g_time_s, 60);

    g_qorva_transmit_mode = 1;
    int repaints = 0;
    // In transmit mode the model still advances on each tick; only the repaints become rare. The
    // 180 ticks add 10800 s, far below the cap of 216000 s, so the run can't stop within the loop.
    for (int i = 0; i < 180; ++i) repaints += driver_timer_tick() ? 1 : 0;
    EXPECT_EQ(repaints, 2);   // one in 90 ticks
    EXPECT_EQ(g_time_s, 60 + 180 * 60);
}

// The argument does not choose between running and paused; the call flips g_running each time.
// True only adds the sentence about the hidden station rings to the status.
TEST_F(DriverTest, RunPauseAndStepStatusLines) {
    driver_toggle_run_pause(true);
    EXPECT_EQ(g_running, 1);
    EXPECT_STREQ(g_status,
                 "Running. QORVA observation sync fixed wall-clock 1x active (+0s). Selected station rings hidden.");
    driver_toggle_run_pause(false);
    EXPECT_EQ(g_running, 0);
    EXPECT_STREQ(g_status, "Paused.");
    driver_toggle_run_pause(false);
    EXPECT_STREQ(g_status, "Running. QORVA observation sync fixed wall-clock 1x active (+0s).");

    // A single step is also allowed while the model is running, and it moves the clock by one
    // step, not by a whole frame of four.
    driver_step();
    EXPECT_EQ(g_time_s, 15);
    EXPECT_STREQ(g_status, "Advanced one step.");
    reset_state_preserve_sources(&g_run);
    EXPECT_EQ(g_time_s, 0);
    EXPECT_EQ(g_running, 1);   // a reset does not stop a running model
}

// A reset first brings the slips into line with the heights, then writes the sources to the
// simulation. The node with height -0.3 loses its slip of 0.7; the node with height 1.0 keeps the
// size of its slip, so -0.7 becomes 0.7.
TEST_F(DriverTest, ResetNormalisesSlipsAndAppliesSources) {
    source_list_append(&g_sources, 5, 5, -0.3f, 0);
    g_sources.items[0].slip_m = 0.7f;
    source_list_append(&g_sources, 7, 5, 1.0f, 30);
    g_sources.items[1].slip_m = -0.7f;
    g_time_s = 90;
    reset_state_preserve_sources(&g_run);
    EXPECT_EQ(g_sources.items[0].slip_m, 0.0f);
    EXPECT_EQ(g_sources.items[1].slip_m, 0.7f);
    EXPECT_EQ(g_sim.src_height_m[5 * NX + 7], 1.0f);
    EXPECT_EQ(g_sim.src_delay_s[5 * NX + 7], 30);
    EXPECT_EQ(g_time_s, 0);
    EXPECT_STREQ(g_status, "Reset. 2 source point(s) preserved.");
}

// Three of the four sources can't act: one on land, one at column 12 where the last column is 11,
// and one on a cell forced to land. They stay in the list, so the count remains 4, but the
// simulation gets no height from them.
TEST_F(DriverTest, MaskRebuildCountsBlockedSources) {
    source_list_append(&g_sources, 5, 5, 1.0f, 0);
    source_list_append(&g_sources, LAND_X, LAND_Y, 1.0f, 0);   // on land
    source_list_append(&g_sources, (int)NX, 0, 1.0f, 0);       // outside
    source_list_append(&g_sources, 8, 3, 1.0f, 0);
    g_grid.land_override[3 * NX + 8] = 1;   // forced land: the source's cell becomes a wall
    // The override only takes effect here, when the mask is rebuilt; the sources are then applied
    // against the new mask.
    rebuild_mask_and_reset(&g_run, &g_grid);
    EXPECT_STREQ(g_status, "Coast guard = 0 cell(s). Reset. 3 source point(s) are now blocked/ignored.");
    EXPECT_EQ(g_sources.count, 4u);
    EXPECT_EQ(g_sim.src_height_m[3 * NX + 8], 0.0f);
    EXPECT_EQ(g_sim.src_height_m[5 * NX + 5], 1.0f);
}

TEST_F(DriverTest, ClearSources) {
    source_list_append(&g_sources, 5, 5, 1.0f, 0);
    // Puts the source into the simulation first. Without this the height checked after the
    // clearing would be zero anyway and the check would prove nothing.
    reset_state_preserve_sources(&g_run);
    g_time_s = 45;
    g_selected_source_i = 0;
    g_rupture_delay_cursor_s = 12.5f;
    g_drag_start_delay_cursor_s = 10.0f;
    g_active_paint_delay_override_s = 30;
    driver_clear_sources(&g_run);
    EXPECT_EQ(g_selected_source_i, -1);
    EXPECT_EQ(g_rupture_delay_cursor_s, 0.0f);
    EXPECT_EQ(g_drag_start_delay_cursor_s, 0.0f);
    EXPECT_EQ(g_active_paint_delay_override_s, -1);
    EXPECT_EQ(g_source_undo_count, 0);   // the panel button takes no snapshot
    EXPECT_EQ(g_sources.count, 0u);
    EXPECT_EQ(g_sim.src_height_m[5 * NX + 5], 0.0f);
    EXPECT_EQ(g_time_s, 0);
    EXPECT_STREQ(g_status, "Cleared all source points and reset rupture delay cursor.");
}

// Follows one source list through four loads: a good file, one without source lines, one with
// nodes off the grid, and a missing one. Later checks build on the state that earlier loads left,
// so the order of the blocks matters.
TEST_F(DriverTest, LoadSourceCsv) {
    auto dir = temp_dir();
    write_text(dir / "two.csv", "grid_x,grid_y,height_m,delay_s\n4,4,1.5,30\n# note\n9,9,-0.8,0\n1,1,2,3,4\n");
    write_text(dir / "none.csv", "x\n1,1,1.5,2.5\n");
    g_time_s = 300;

    EXPECT_TRUE(load_source_csv_file(dir / "two.csv"));
    EXPECT_STREQ(g_status, "Loaded 2 source(s) from CSV. Skipped 1 unusable line(s), first at line 5: 5 values, not "
                           "the four grid_x,grid_y,height_m,delay_s.");
    ASSERT_EQ(g_sources.count, 2u);
    EXPECT_EQ(g_sources.items[0].slip_m, 1.5f);
    // The slip is derived from the height: 1.5 m gives 1.5, while the negative height of -0.8
    // gives no slip.
    EXPECT_EQ(g_sources.items[1].slip_m, 0.0f);
    EXPECT_GE(g_sources.items[0].dip_deg, 5.0f);   // the current fault settings were stamped on
    EXPECT_EQ(g_sim.src_height_m[4 * NX + 4], 1.5f);
    EXPECT_EQ(g_time_s, 0);

    // A file that gives no node leaves the run as it was, and says what was expected.
    g_time_s = 120;
    SourceCsvLoad outcome;
    EXPECT_FALSE(load_source_csv_file(dir / "none.csv", &outcome));
    EXPECT_TRUE(outcome.no_lines);
    EXPECT_EQ(g_status, (dir / "none.csv").string() + ": no source lines (expected grid_x,grid_y,height_m,delay_s)");
    EXPECT_EQ(g_time_s, 120);
    EXPECT_EQ(g_sim.src_height_m[4 * NX + 4], 1.5f);
    // Nodes that can start no wave are named with their first line.
    write_text(dir / "outside.csv", "4,5,1,0\n-1,5,1,0\n900,5,1,0\n");
    // Nodes off the grid do not make the load fail: all three replace the list, and only the two
    // without effect are counted.
    EXPECT_TRUE(load_source_csv_file(dir / "outside.csv", &outcome));
    EXPECT_EQ(outcome.blocked_nodes, 2u);
    EXPECT_STREQ(g_status, "Loaded 3 source(s) from CSV. 2 node(s) outside the grid or on land have no effect, first "
                           "at line 2.");
    // Brings back the two nodes of the first file and takes one snapshot off the stack. Four loads
    // push and this pops once, which leaves the three entries counted at the end.
    ASSERT_EQ(source_undo_restore(&g_run).result, SOURCE_UNDO_RESTORED);

    EXPECT_FALSE(load_source_csv_file(dir / "missing.csv"));
    EXPECT_STREQ(g_status, "Failed to load source CSV.");
    EXPECT_EQ(g_sources.count, 2u);
    // Every load pushed its snapshot first, the failed one too.
    ASSERT_EQ(g_source_undo_count, 3);
    EXPECT_STREQ(g_source_undo_stack[0].label, "load source CSV");
    EXPECT_EQ(g_source_undo_stack[0].node_count, 0u);
    EXPECT_EQ(g_source_undo_stack[2].node_count, 2u);
}

// Each queued answer serves one dialog. A cancelled dialog changes nothing, not even the status,
// but the fake still records it, so index 1 is the first one that was answered.
TEST_F(DriverTest, LoadDialogCancelAndAnswer) {
    auto dir = temp_dir();
    write_text(dir / "one.csv", "3,3,0.5,0\n");
    fake_queue_dialog_answer(std::nullopt);
    load_source_csv_dialog(PLAT_NO_WINDOW);
    EXPECT_STREQ(g_status, "start");
    fake_queue_dialog_answer(dir / "one.csv");
    load_source_csv_dialog(PLAT_NO_WINDOW);
    EXPECT_STREQ(g_status, "Loaded 1 source(s) from CSV.");
    EXPECT_TRUE(g_fake.boxes.empty());
    // A file without a source line: a box names it and the expected columns.
    write_text(dir / "lonlat.csv", "lon,lat\n142.5,38.0\n");
    fake_queue_dialog_answer(dir / "lonlat.csv");
    load_source_csv_dialog(PLAT_NO_WINDOW);
    ASSERT_EQ(g_fake.boxes.size(), 1u);
    EXPECT_EQ(g_fake.boxes[0].title, "Load source CSV");
    EXPECT_EQ(g_fake.boxes[0].text, (dir / "lonlat.csv").string() +
                                        ": no source lines (expected grid_x,grid_y,height_m,delay_s)");
    // The refused file left the node of the earlier load in place.
    EXPECT_EQ(g_sources.count, 1u);
    ASSERT_EQ(g_fake.dialogs.size(), 3u);
    EXPECT_FALSE(g_fake.dialogs[1].save);
    EXPECT_EQ(g_fake.dialogs[1].dialog.title, "Load source CSV");
    EXPECT_TRUE(g_fake.dialogs[1].dialog.must_exist);
}

// The suffix goes in front of the last dot of the file name. Dots in directory names do not count,
// with either kind of separator. Without a dot, .csv is added; a leading dot counts as the start
// of the extension, and a trailing dot stays at the end.
TEST(ForecastZoneFileName, Rule) {
    const std::pair<const char *, const char *> cases[] = {
        {"a.b.csv", "a.b_forecast_zones.csv"},
        {"C:\\dir.x\\file", "C:\\dir.x\\file_forecast_zones.csv"},
        {".hidden", "_forecast_zones.hidden"},
        {"/tmp/out/.hidden", "/tmp/out/_forecast_zones.hidden"},
        {"out.d/stations", "out.d/stations_forecast_zones.csv"},
        {"stations.csv", "stations_forecast_zones.csv"},
        {"stations.", "stations_forecast_zones."},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(forecast_zone_file_name(in), out) << in;
}

// Two files are written, the station file first and then the zone file, whose name is derived from
// it. Each block makes the save fail at a different point and checks both the status and what is
// left on disk.
TEST_F(DriverTest, SaveReportsWhatHappened) {
    auto dir = temp_dir();
    EXPECT_TRUE(save_station_csv_files(dir / "st.csv"));
    std::string zone = (dir / "st_forecast_zones.csv").string();
    EXPECT_EQ(std::string(g_status), "Saved station CSV and forecast-zone CSV: " + zone);
    EXPECT_TRUE(std::filesystem::exists(dir / "st.csv"));
    EXPECT_TRUE(std::filesystem::exists(zone));

    auto missing = dir / "no_such_dir" / "st.csv";
    EXPECT_FALSE(save_station_csv_files(missing));
    EXPECT_EQ(std::string(g_status), "Failed to save station CSV and forecast-zone CSV: " + missing.string());

    // The zone path would have to be cut: nothing is written rather than a file elsewhere.
    auto long_dir = dir / std::string(120, 'a') / std::string(120, 'b');
    // The directory does exist, so unlike in the case before, the failure comes from the length of
    // the path alone.
    std::filesystem::create_directories(long_dir);
    auto long_path = long_dir / "st.csv";
    EXPECT_FALSE(save_station_csv_files(long_path));
    // rfind with position 0 can only match at the very start, so a result of 0 means the status
    // begins with this text.
    EXPECT_EQ(std::string(g_status).rfind("Failed to save station CSV and forecast-zone CSV: ", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(long_path));

    // A station file that cannot be written (a directory in its place): the status says
    // neither file was saved, and the older zone file is indeed left as it was.
    std::filesystem::create_directories(dir / "blocked.csv");
    { std::ofstream(dir / "blocked_forecast_zones.csv") << "older\n"; }
    EXPECT_FALSE(save_station_csv_files(dir / "blocked.csv"));
    std::ifstream older(dir / "blocked_forecast_zones.csv");
    std::string first;
    std::getline(older, first);
    EXPECT_EQ(first, "older");

    // The station file is written and then the zone file cannot be (a directory in its
    // place): the status says which of the two was saved.
    std::filesystem::create_directories(dir / "half_forecast_zones.csv");
    EXPECT_FALSE(save_station_csv_files(dir / "half.csv"));
    EXPECT_EQ(std::string(g_status), "Saved station CSV: " + (dir / "half.csv").string() +
                                         ". Failed to save forecast-zone CSV: " +
                                         (dir / "half_forecast_zones.csv").string());
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "half.csv"));
}

TEST_F(DriverTest, SaveDialog) {
    auto dir = temp_dir();
    fake_queue_dialog_answer(std::nullopt);
    save_station_csv_dialog(PLAT_NO_WINDOW);
    EXPECT_STREQ(g_status, "start");
    fake_queue_dialog_answer(dir / "r.csv");
    save_station_csv_dialog(PLAT_NO_WINDOW);
    EXPECT_TRUE(std::filesystem::exists(dir / "r_forecast_zones.csv"));
    ASSERT_EQ(g_fake.dialogs.size(), 2u);
    const FakeDialog &d = g_fake.dialogs[1];
    EXPECT_TRUE(d.save);
    EXPECT_EQ(d.dialog.title, "Save station + forecast-zone CSV");
    EXPECT_EQ(d.dialog.initial_name, "tsunami_station_points.csv");
    EXPECT_TRUE(d.dialog.overwrite_prompt);
}

// Values out of range are moved to the nearest limit, not refused, and the setters return the
// value in force: a coast guard of 5 cells becomes 1.
TEST_F(DriverTest, StepsPerFrameAndCoastGuardKeepTheirRange) {
    EXPECT_EQ(driver_set_steps_per_frame(0), STEPS_PER_FRAME_MIN);
    EXPECT_EQ(driver_set_steps_per_frame(101), STEPS_PER_FRAME_MAX);
    EXPECT_EQ(driver_set_steps_per_frame(12), 12);
    EXPECT_EQ(g_steps_per_frame, 12);
    EXPECT_EQ(driver_set_coast_guard_cells(5), 1);
    EXPECT_EQ(driver_set_coast_guard_cells(0), 0);
    g_running = 1;
    // Also stops a running model and restores four steps per frame and transmit mode, the defaults
    // that the tick and cap tests count on.
    driver_settings_reset();
    EXPECT_EQ(g_running, 0);
    EXPECT_EQ(g_steps_per_frame, 4);
    EXPECT_EQ(g_qorva_transmit_mode, 1);
}

// A gauge on a cell centre samples that cell's raw sea level at t = 0 and after every
// step; a restart starts the series again at 0.
TEST_F(DriverTest, GaugesRecordTheRawFieldAfterEveryStep) {
    const std::filesystem::path file = temp_dir() / "gauges.csv";
    char text[160];
    snprintf(text, sizeof text, "name,lon,lat\nbuoy,%.6f,%.6f\n", projection_lon_deg_at_col(7),
             projection_lat_deg_at_row(5));
    write_text(file, text);
    // The source lies one column west of the gauge, so the gauge sees nothing but what the wave
    // carries to it.
    add_source_grid(&g_grid, &g_sim, 6, 5, 1.0f, 0);
    std::string error;
    ASSERT_TRUE(driver_load_gauges(&g_run, file, &error)) << error;
    ASSERT_EQ(g_gauges.gauges.size(), 1u);
    // The sea level field has a border of pad cells on every side and rows of pw cells, so both
    // coordinates are shifted by pad. The source arrays have no such border and use NX.
    const size_t at = (size_t)(5 + g_sim.pad) * g_sim.pw + (7 + g_sim.pad);
    ASSERT_EQ(g_gauges.times_s, std::vector<int>{0});
    for (int step = 1; step <= 12; step++) {
        advance_one_step(&g_run);
        ASSERT_EQ(g_gauges.times_s.size(), (size_t)step + 1);
        EXPECT_EQ(g_gauges.times_s.back(), step * MODEL_STEP_S);
        EXPECT_EQ(g_gauges.eta_m.back(), g_sim.eta[at]) << "step " << step;
    }
    // Shows that the wave did reach the gauge within the twelve steps; otherwise the comparisons
    // above could all have been zero against zero.
    EXPECT_NE(g_gauges.eta_m.back(), 0.0f);
    reset_state_preserve_sources(&g_run);
    EXPECT_EQ(g_gauges.times_s, std::vector<int>{0});
    EXPECT_EQ(g_gauges.eta_m.size(), 1u);

    // A file with a refused line changes nothing.
    snprintf(text, sizeof text, "name,lat,lon\nshore,%.6f,%.6f\n", projection_lat_deg_at_row(LAND_Y),
             projection_lon_deg_at_col(LAND_X));
    write_text(file, text);
    EXPECT_FALSE(driver_load_gauges(&g_run, file, &error));
    EXPECT_NE(error.find("gauges.csv:2: gauge shore lies on land (cell 2,2)"), std::string::npos) << error;
    EXPECT_EQ(g_gauges.gauges.size(), 1u);
    // The gauge set is global and TearDown does not clear it, so the test empties it for those
    // that follow.
    g_gauges = GaugeSet{};
}
