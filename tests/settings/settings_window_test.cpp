// The settings window: opening, pages, the Main page's validation and application,
// the toggles, the refresh, and the Preset page's zone tools.
#include "tests/settings/settings_fixture.h"

#include "core/grid.h"
#include "core/sources.h"
#include "core/zone_overrides.h"
#include "program/run.h"
#include "tests/core/grid_fixture.h"

#include <cstring>

using settings_fixture::read_file;
using settings_fixture::SettingsTest;

namespace {

// Each test starts with a freshly opened settings window, drives it by control id through
// fake_type, fake_click and fake_focus, and then reads the result back from the control texts,
// g_status and the setting globals. PresetPageTest extends the same chain with a grid and a page
// switch.
class SettingsWindowTest : public SettingsTest {
protected:
    // Tests that close or reopen the window compare against this member, which keeps the first
    // handle even after that window is gone.
    PlatWindow window = PLAT_NO_WINDOW;
    void SetUp() override {
        SettingsTest::SetUp();
        // The window opens after the base SetUp because its edits are filled from the settings at
        // that moment. The fatal check on the next line makes gtest skip the body of a plain
        // window test when no window came up.
        window = open_window();
        ASSERT_NE(window, PLAT_NO_WINDOW);
    }

    // Every Main page edit filled with a valid value, so one field at a time can be bad.
    void type_valid_values() {
        // The numbers avoid the defaults that these tests check, such as slip 1.00, speed 4 and
        // delay 15, so a value that was not applied shows up. Delay 30 is a multiple of the 15 s
        // model step, which keeps the rounding note out of the status text.
        const struct {
            int id;
            const char *text;
        } values[] = {
            {IDC_SET_SLIP, "1.5"},     {IDC_SET_WIDTH, "40"},      {IDC_SET_SPEED, "10"},
            {IDC_SET_RUPTURE_V, "3"},  {IDC_SET_SMOOTH, "1.5"},    {IDC_SET_DEPTH, "10"},
            {IDC_SET_DELAY, "30"},     {IDC_SET_SUBSIDENCE, "50"}, {IDC_SET_DIP, "20"},
            {IDC_SET_STRIKE_SLIP, "25"}, {IDC_SET_OPACITY, "80"},  {IDC_SET_COAST_LOSS, "40"},
            {IDC_SET_QORVA_DELAY, "120"},
        };
        for (const auto &v : values) fake_type(window, v.id, v.text);
    }
};

// Checks the state right after opening, before any click: the Main page is current, so its tab
// alone carries brackets, and the edits already hold the default settings.
TEST_F(SettingsWindowTest, OpensAsAnOwnedToolWindowOnTheMainPage) {
    FakeWindow *w = fake_window(window);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->desc.class_name, "TsunamiSettingsWindow");
    EXPECT_EQ(w->title, "Tsunami Settings");
    EXPECT_EQ(w->desc.width, 740);
    EXPECT_EQ(w->desc.height, 930);
    EXPECT_NE(w->desc.owner, PLAT_NO_WINDOW);
    EXPECT_TRUE(w->visible);
    EXPECT_EQ(text_of(IDC_SET_TAB_MAIN), "[Main]");
    EXPECT_EQ(text_of(IDC_SET_TAB_COLORS), "Colors");
    EXPECT_EQ(text_of(IDC_SET_TAB_PRESET), "Preset");
    EXPECT_EQ(text_of(IDC_SET_SLIP), "1.00");
    // The edit shows a percentage while the setting is a fraction, so 45 here stands for a ratio
    // of 0.45.
    EXPECT_EQ(text_of(IDC_SET_SUBSIDENCE), "45");
    EXPECT_EQ(text_of(IDC_SET_SPEED), "4");
    EXPECT_EQ(text_of(IDC_SET_TOGGLE_LOW_FLICKER), "Low flicker");
    // The whole line is compared, so a change to the default speed, the source count, the clock or
    // the wording breaks this test.
    EXPECT_EQ(text_of(IDC_SET_SUMMARY_SIMULATION),
              "Simulation: paused | 0.00h | speed 4 step/frame | 0 source(s) | QORVA sync +0s");
}

TEST_F(SettingsWindowTest, OpeningAgainRaisesTheSameWindowAndCloseForgetsIt) {
    // The owner is read while the window still exists, because the reopening further down needs it
    // after the window has been closed.
    PlatWindow owner = fake_window(window)->desc.owner;
    open_settings_window(owner);
    // A second open must keep the same handle and bring the window forward instead of creating
    // another one.
    EXPECT_EQ(g_settings_hwnd, window);
    EXPECT_GE(fake_window(window)->raised, 1);
    fake_click(window, IDC_SET_CLOSE);
    EXPECT_FALSE(plat_window_exists(window));
    // Clearing the global is what lets the next open create a window; a stale handle here would
    // look like one that is still open.
    EXPECT_EQ(g_settings_hwnd, PLAT_NO_WINDOW);
    settings_refresh();   // closed: nothing to do
    open_settings_window(owner);
    EXPECT_NE(g_settings_hwnd, PLAT_NO_WINDOW);
    // The reopened window must have a new handle, compared with the closed one that the fixture
    // member still holds.
    EXPECT_NE(g_settings_hwnd, window);
}

// A page switch destroys the controls of the old page and creates those of the new one, so the
// test looks for controls that exist on one page but not the other.
TEST_F(SettingsWindowTest, PagesRebuildTheirChildrenWithTheCurrentTabInBrackets) {
    fake_click(window, IDC_SET_TAB_PRESET);
    EXPECT_EQ(g_settings_page, SettingsPage::Preset);
    EXPECT_EQ(text_of(IDC_SET_TAB_PRESET), "[Preset]");
    EXPECT_FALSE(plat_control_exists(window, IDC_SET_APPLY));
    // Close is present on the Preset page too, whereas Apply belongs to the numeric edits of the
    // Main page and goes away with them.
    EXPECT_TRUE(plat_control_exists(window, IDC_SET_CLOSE));
    fake_click(window, IDC_SET_TAB_MAIN);
    EXPECT_EQ(text_of(IDC_SET_TAB_MAIN), "[Main]");
    EXPECT_FALSE(plat_control_exists(window, IDC_SET_PRESET_SUMMARY));
    // The edit is a new control after the round trip, so its text has to come from the setting
    // again.
    EXPECT_EQ(text_of(IDC_SET_SLIP), "1.00");
}

// ---------------------------------------------------------------------------
// Reading numbers
// ---------------------------------------------------------------------------

TEST(SettingsEditParsing, NumbersAndIntegers) {
    // Surrounding blanks, tabs and line ends are accepted, but trailing text such as a unit is
    // not. Both bounds are inclusive: 0.01 and 100 pass and 100.0001 fails. Exponents are allowed,
    // so 1e1 reads as 10, while nan is refused.
    const struct {
        const char *text;
        int ok;
        double value;
    } numbers[] = {
        {"1.5", 1, 1.5},  {"  1.5 \t\r\n", 1, 1.5}, {"1.5 m", 0, 0}, {"", 0, 0},     {"abc", 0, 0},
        {"0.01", 1, 0.01}, {"100", 1, 100},        {"100.0001", 0, 0}, {"nan", 0, 0}, {"1e1", 1, 10},
    };
    for (const auto &c : numbers) {
        // The start value lies outside the accepted range, so a parser that reports success
        // without storing a number fails the value check.
        double v = -1;
        EXPECT_EQ(parse_edit_number(c.text, 0.01, 100, &v), c.ok) << c.text;
        // The value is compared on success alone; what the output holds after a refusal is not
        // fixed by this test.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // Integers are stricter than numbers: 15.0 and 1e3 are refused although their values are
    // whole. The twenty-digit entry does not fit in 64 bits and has to be rejected, not wrapped or
    // cut to the limit.
    const struct {
        const char *text;
        int ok;
        int value;
    } integers[] = {
        {"15", 1, 15}, {" 15 ", 1, 15}, {"15.0", 0, 0}, {"1e3", 0, 0}, {"-1", 0, 0},
        {"86400", 1, 86400}, {"86401", 0, 0}, {"99999999999999999999", 0, 0},
    };
    for (const auto &c : integers) {
        int v = -1;
        EXPECT_EQ(parse_edit_int(c.text, 0, 86400, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// ---------------------------------------------------------------------------
// Apply numeric values
// ---------------------------------------------------------------------------

TEST_F(SettingsWindowTest, ValidationBoundariesOfEveryField) {
    // Each row holds the two inclusive limits, a value just outside each of them, and the exact
    // message for that field. Percent fields are listed as typed, so the subsidence limit is 90
    // here and 0.9 in the stored setting.
    const struct {
        int id;
        const char *low_ok, *low_bad, *high_ok, *high_bad;
        const char *message;
    } fields[] = {
        {IDC_SET_SLIP, "0.01", "0.005", "100", "100.5", "Slip must be a number from 0.01 to 100 m."},
        {IDC_SET_DELAY, "0", "-1", "86400", "86401", "Delay must be an integer from 0 to 86400 seconds."},
        {IDC_SET_WIDTH, "1", "0.9", "800", "801",
         "Fault width must be a number from 1 to 800 km. This is the true down-dip fault-plane width, not grid cells."},
        {IDC_SET_SUBSIDENCE, "0", "-0.1", "90", "91", "Subsidence ratio must be from 0 to 90 percent."},
        {IDC_SET_DIP, "5", "4.9", "60", "60.1",
         "Fault dip must be from 5 to 60 degrees. Use about 10-30 for subduction megathrust tests."},
        {IDC_SET_STRIKE_SLIP, "0", "-1", "100", "101", "Strike-slip mix must be from 0 to 100 percent."},
        {IDC_SET_OPACITY, "0", "-1", "100", "100.1", "Wave opacity must be from 0 to 100 percent."},
        {IDC_SET_RUPTURE_V, "0.1", "0.09", "8", "8.01", "Rupture velocity must be from 0.10 to 8.00 km/s."},
        {IDC_SET_SMOOTH, "0", "-0.1", "5", "5.1", "Mouse strike smoothing must be from 0.0 to 5.0."},
        {IDC_SET_DEPTH, "0", "-1", "700", "701", "Source depth must be from 0 to 700 km."},
        {IDC_SET_SPEED, "1", "0", "100", "101", "Speed must be an integer from 1 to 100 steps/frame."},
        {IDC_SET_COAST_LOSS, "0", "-1", "95", "96", "Coast energy loss must be from 0 to 95 percent."},
        {IDC_SET_QORVA_DELAY, "0", "-1", "604800", "604801",
         "QORVA start delay must be an integer from 0 to 604800 seconds."},
    };
    for (const auto &f : fields) {
        for (const char *bad : {f.low_bad, f.high_bad}) {
            // All edits are refilled before each attempt; otherwise the bad value of the previous
            // row would still be in its box and could be reported instead of the one under test.
            type_valid_values();
            fake_type(window, f.id, bad);
            // Message boxes pile up over the loops, so the count is taken just before the call and
            // has to grow by exactly one.
            size_t boxes = g_fake.boxes.size();
            EXPECT_EQ(apply_numeric_settings_from_edits(window), 0) << bad;
            // This check is fatal because the next lines read the last box, which must exist.
            ASSERT_EQ(g_fake.boxes.size(), boxes + 1) << bad;
            EXPECT_EQ(g_fake.boxes.back().title, "Invalid input");
            EXPECT_EQ(g_fake.boxes.back().text, f.message);
        }
        for (const char *good : {f.low_ok, f.high_ok}) {
            type_valid_values();
            fake_type(window, f.id, good);
            size_t boxes = g_fake.boxes.size();
            // The failure text adds the field's message, since a value such as 0 or 100 occurs in
            // several rows and would not identify the field.
            EXPECT_EQ(apply_numeric_settings_from_edits(window), 1) << good << " for " << f.message;
            EXPECT_EQ(g_fake.boxes.size(), boxes);
        }
    }
}

// Validation stops at the first bad field and comes before any setting is written, so one click
// gives one box and leaves the old values in place.
TEST_F(SettingsWindowTest, TheFirstFieldInValidationOrderIsReportedAndNothingChanges) {
    type_valid_values();
    fake_type(window, IDC_SET_SLIP, "0.005");
    fake_type(window, IDC_SET_SPEED, "0");        // also bad, checked later
    fake_type(window, IDC_SET_WIDTH, "wide");     // also bad
    fake_click(window, IDC_SET_APPLY);
    ASSERT_EQ(g_fake.boxes.size(), 1u);
    EXPECT_EQ(g_fake.boxes[0].text, "Slip must be a number from 0.01 to 100 m.");
    EXPECT_EQ(g_fake.boxes[0].icon, PlatBoxIcon::Warning);
    // The old slip and delay must survive. The typed delay of 30 was valid, so a delay still at 15
    // shows that good fields are not stored when another field fails.
    EXPECT_EQ(g_new_source_height_m, 1.0f);
    EXPECT_EQ(g_new_source_delay_s, 15);
    EXPECT_STREQ(g_status, "Ready.");

    // With the slip corrected, the next report is for the width although the speed was typed
    // first. The order is that of the checks, not that of the typing.
    fake_type(window, IDC_SET_SLIP, "1.5");
    fake_click(window, IDC_SET_APPLY);
    EXPECT_EQ(g_fake.boxes.back().text,
              "Fault width must be a number from 1 to 800 km. This is the true down-dip fault-plane width, not grid cells.");
}

TEST_F(SettingsWindowTest, ApplyHandsEveryValueToItsSetting) {
    type_valid_values();
    // This replaces the 50 from the common set, so the top of the subsidence range is carried
    // through to storage as well.
    fake_type(window, IDC_SET_SUBSIDENCE, "90");
    PlatWindow owner = fake_window(window)->desc.owner;
    // The owner window draws the map, so it has to be invalidated by the click; the count before
    // it gives the value to beat.
    int repaints = fake_window(owner)->invalidations;
    fake_click(window, IDC_SET_APPLY);
    EXPECT_STREQ(g_status, "Applied numeric settings.");
    EXPECT_EQ(g_new_source_height_m, 1.5f);
    EXPECT_EQ(g_fault_width_km, 40.0f);
    EXPECT_EQ(g_steps_per_frame, 10);
    EXPECT_EQ(g_rupture_velocity_km_s, 3.0f);
    EXPECT_EQ(g_strike_smoothing_strength, 1.5f);
    EXPECT_EQ(g_source_depth_km, 10.0f);
    EXPECT_EQ(g_new_source_delay_s, 30);
    // Percent edits are divided by 100 on the way in: 90 becomes 0.9, 25 becomes 0.25, 80 becomes
    // 0.8 and the coast loss of 40 becomes 0.4. The comparisons are exact, so the division must
    // give the nearest float.
    EXPECT_EQ(g_subsidence_ratio, 0.9f);
    EXPECT_EQ(g_fault_dip_deg, 20.0f);
    EXPECT_EQ(g_strike_slip_mix, 0.25f);
    EXPECT_EQ(g_wave_overlay_alpha, 0.8f);
    EXPECT_EQ(coastal_reflection_absorption_energy_loss(&g_sim.settings), 0.4f);
    EXPECT_EQ(g_qorva_calc_start_delay_s, 120);
    EXPECT_GT(fake_window(owner)->invalidations, repaints);
}

TEST_F(SettingsWindowTest, ApplyKeepsCoastAbsorptionOnOrOff) {
    // Absorption starts switched off with a loss of 0.55, which differs from the 40 percent typed
    // below. Apply must change the loss and leave the switch alone, since the switch has its own
    // toggle button.
    set_coastal_reflection_absorption(&g_sim.settings, 0, 0.55f);
    type_valid_values();
    fake_click(window, IDC_SET_APPLY);
    EXPECT_EQ(coastal_reflection_absorption_enabled(&g_sim.settings), 0);
    EXPECT_EQ(coastal_reflection_absorption_energy_loss(&g_sim.settings), 0.4f);
}

TEST_F(SettingsWindowTest, DelayIsRoundedToTheModelStep) {
    // The step is 15 s and the nearest multiple wins: 22 / 15 is 1.47 and gives 15, 23 / 15 is
    // 1.53 and gives 30, and 7 drops to 0. The rounding note appears when the stored delay differs
    // from the typed one.
    const struct {
        const char *typed;
        int stored;
        const char *status;
    } cases[] = {
        {"22", 15, "Applied numeric settings. Delay was rounded to the current time step."},
        {"23", 30, "Applied numeric settings. Delay was rounded to the current time step."},
        {"30", 30, "Applied numeric settings."},
        {"7", 0, "Applied numeric settings. Delay was rounded to the current time step."},
        {"0", 0, "Applied numeric settings."},
        {"86400", 86400, "Applied numeric settings."},
    };
    for (const auto &c : cases) {
        type_valid_values();
        fake_type(window, IDC_SET_DELAY, c.typed);
        // A plain refresh skips the focused edit, so the rounded delay must reach this box in
        // spite of the focus, or it would go on showing 22 while 15 is in effect.
        fake_focus(window, IDC_SET_DELAY);   // a button click leaves the focus in the box
        fake_click(window, IDC_SET_APPLY);
        EXPECT_EQ(g_new_source_delay_s, c.stored) << c.typed;
        EXPECT_STREQ(g_status, c.status) << c.typed;
        EXPECT_EQ(text_of(IDC_SET_DELAY), std::to_string(c.stored)) << "the box shows the applied value";
    }
}

// ---------------------------------------------------------------------------
// Refresh
// ---------------------------------------------------------------------------

TEST_F(SettingsWindowTest, RefreshLeavesTheFocusedEditAlone) {
    // The refresh must not overwrite what the user is typing. The edit says 7 while the setting
    // moves to 9, so the two can be told apart.
    fake_focus(window, IDC_SET_SPEED);
    fake_type(window, IDC_SET_SPEED, "7");
    driver_set_steps_per_frame(9);
    fault_set_new_source_slip_m(&g_fault_settings, 2.5f);
    settings_refresh();
    EXPECT_EQ(text_of(IDC_SET_SPEED), "7");
    // An edit without the focus follows its setting at once, here with two decimals.
    EXPECT_EQ(text_of(IDC_SET_SLIP), "2.50");
    // The summary reads the setting and not the edit, so it shows 9 while the box still says 7.
    EXPECT_NE(text_of(IDC_SET_SUMMARY_SIMULATION).find("speed 9 step/frame"), std::string::npos);
    // Id 0 leaves no edit focused. The next refresh then replaces the 7, which was typed but not
    // applied.
    fake_focus(window, 0);
    settings_refresh();
    EXPECT_EQ(text_of(IDC_SET_SPEED), "9");
}

TEST_F(SettingsWindowTest, SummaryLinesFollowTheSettings) {
    // Writing the global directly goes past the clamping setter, which is how an out-of-range
    // width can reach the refresh.
    g_fault_width_km = 1000.0f;   // repaired by the refresh
    g_source_depth_km = 0.0f;
    g_show_source_markers = 0;
    g_coast_marker_use_peak = 0;
    settings_refresh();
    EXPECT_EQ(g_fault_width_km, 800.0f);
    // rfind with position 0 can match only at the start of the text, so this is a prefix test. The
    // plane area that follows is left open.
    EXPECT_EQ(text_of(IDC_SET_SUMMARY_FAULT).rfind("Fault: width 800.0 km | plane area ", 0), 0u)
        << text_of(IDC_SET_SUMMARY_FAULT);
    // At depth 0 both depth factors are 1, hence T1.00 and SS1.00. Strike, smoothing and dip show
    // their defaults.
    EXPECT_NE(text_of(IDC_SET_SUMMARY_FAULT).find("| shallow 0km T1.00 SS1.00 | strike 0 | smooth 2.0 | dip 15"),
              std::string::npos)
        << text_of(IDC_SET_SUMMARY_FAULT);
    EXPECT_EQ(text_of(IDC_SET_SUMMARY_DISPLAY).rfind("Display: source markers off | rings ", 0), 0u);
    EXPECT_NE(text_of(IDC_SET_SUMMARY_COAST).find("markers"), std::string::npos);
    // The live suffix comes from switching the peak markers off above.
    EXPECT_NE(text_of(IDC_SET_SUMMARY_COAST).find("/live"), std::string::npos) << text_of(IDC_SET_SUMMARY_COAST);
    EXPECT_EQ(text_of(IDC_SET_SUMMARY_SOURCE).rfind("Source: input slip 1.00m | Mw ", 0), 0u);
}

// ---------------------------------------------------------------------------
// Toggles
// ---------------------------------------------------------------------------

TEST_F(SettingsWindowTest, TogglesFlipTheirSettingAndSayTheNewState) {
    // The first text is expected after one click and the second after another, so each row
    // describes the state just entered and the setting ends where it began.
    const struct {
        int id;
        const char *first, *second;
    } toggles[] = {
        {IDC_SET_TOGGLE_PROFILE, "Source profile = flat brush.", "Source profile = curved reverse-fault."},
        {IDC_SET_TOGGLE_DOWN_SIDE, "Reverse-fault subsidence side = left of strike, toward W.",
         "Reverse-fault subsidence side = right of strike, toward E."},
        {IDC_SET_TOGGLE_SLIP_SENSE, "Strike-slip sense = left-lateral.", "Strike-slip sense = right-lateral."},
        {IDC_SET_TOGGLE_BILATERAL, "Rupture delay mode = bilateral.", "Rupture delay mode = unilateral."},
        {IDC_SET_TOGGLE_COAST_ABSORB, "Coast boundary absorption: off.", "Coast boundary absorption: on."},
        {IDC_SET_TOGGLE_SOURCE_MARKERS, "Source markers: hidden.", "Source markers: shown."},
        {IDC_SET_TOGGLE_FLIP_X, "Horizontal display flip: on.", "Horizontal display flip: off."},
        {IDC_SET_TOGGLE_LOW_FLICKER, "Low-flicker double buffering: off.", "Low-flicker double buffering: on."},
    };
    // These four settings are put into a known state because the first expected text depends on
    // it. The profile, subsidence side, slip sense and rupture mode rows rely on the fixture's
    // defaults.
    set_coastal_reflection_absorption(&g_sim.settings, 1, 0.55f);
    g_show_source_markers = 1;
    g_display_flip_x = 0;
    g_double_buffer_enabled = 1;
    for (const auto &t : toggles) {
        fake_click(window, t.id);
        EXPECT_STREQ(g_status, t.first);
        fake_click(window, t.id);
        EXPECT_STREQ(g_status, t.second);
    }
    EXPECT_EQ(coastal_reflection_absorption_energy_loss(&g_sim.settings), 0.55f) << "absorption toggles keep the loss";
}

TEST_F(SettingsWindowTest, FlipInvalidatesTheBaseMapAndPeakLiveLeavesZoneMaxima) {
    // The cached base map was drawn in the old orientation. The flag is set to valid first, so the
    // test can see the flip clear it.
    g_base_cache_valid = 1;
    fake_click(window, IDC_SET_TOGGLE_FLIP_Y);
    EXPECT_EQ(g_base_cache_valid, 0);

    // Both modes start on. One click must switch from peak to live and also leave zone maxima,
    // because a zone maximum is a peak height and cannot be shown as a live level.
    g_coast_marker_use_zone_max = 1;
    g_coast_marker_use_peak = 1;
    fake_click(window, IDC_SET_TOGGLE_PEAK_LIVE);
    EXPECT_EQ(g_coast_marker_use_zone_max, 0);
    EXPECT_STREQ(g_status, "Coast marker mode: live.");

    // Despite its id this button is a one-way action: it puts the delay cursor back to 0, so the
    // next stroke no longer continues from 120 s.
    g_rupture_delay_cursor_s = 120.0f;
    fake_click(window, IDC_SET_TOGGLE_RESET_DELAY);
    EXPECT_EQ(g_rupture_delay_cursor_s, 0.0f);
    EXPECT_STREQ(g_status, "Rupture delay cursor reset to 0 s.");
}

// ---------------------------------------------------------------------------
// Preset page: zone maxima and the zone assignment export
// ---------------------------------------------------------------------------

class PresetPageTest : public SettingsWindowTest {
protected:
    // The order matters: the window comes first, then the grid, then the clearing of overrides,
    // which takes the grid, and last the switch to the Preset page, whose summary is built from
    // that state.
    void SetUp() override {
        SettingsWindowTest::SetUp();
        // Three stations on a 10 x 5 grid: the second has no cell.
        g_grid = grid_fixture::load_test_grid(10, 5, grid_fixture::uniform_depths(10, 5, 100.0f),
                                              {{grid_fixture::cell(10, 3, 2), 5}, {-1, 6}, {grid_fixture::cell(10, 9, 4), 70}});
        // Clearing runs over the full capacity and not just the three stations, so assignments
        // left by another test go too. Zone -1 with an empty name removes an assignment.
        for (int i = 0; i < STATION_ZONE_OVERRIDE_CAPACITY; i++) station_zone_override_set(&g_grid, i, -1, "");
        fake_click(window, IDC_SET_TAB_PRESET);
    }
    // Teardown runs in reverse: overrides are cleared while the grid is still loaded, then the
    // grid is freed, and the base fixture comes last.
    void TearDown() override {
        for (int i = 0; i < STATION_ZONE_OVERRIDE_CAPACITY; i++) station_zone_override_set(&g_grid, i, -1, "");
        free_grid_data(&g_grid);
        SettingsWindowTest::TearDown();
    }
};

TEST_F(PresetPageTest, ZoneMaxButtonReadsTheStateTheStatusReports) {
    // With both flags off, the click below has to change two settings, which shows that the button
    // does more than flip its own flag.
    g_coast_marker_use_zone_max = 0;
    g_coast_marker_use_peak = 0;   // live levels shown
    EXPECT_EQ(text_of(IDC_SET_ZONE_MAX), "Zone max markers: OFF");
    fake_click(window, IDC_SET_ZONE_MAX);
    EXPECT_EQ(text_of(IDC_SET_ZONE_MAX), "Zone max markers: ON");
    // Zone maxima are peak heights, so turning them on also selects peak mode.
    EXPECT_EQ(g_coast_marker_use_peak, 1);
    EXPECT_STREQ(g_status, "Zone max markers ON: every station in a forecast zone shows that zone's peak height.");
    EXPECT_NE(text_of(IDC_SET_PRESET_SUMMARY).find("markers zone-max"), std::string::npos);
    fake_click(window, IDC_SET_ZONE_MAX);
    EXPECT_EQ(text_of(IDC_SET_ZONE_MAX), "Zone max markers: OFF");
    // Switching off leads to station peaks, as the text says, and not back to the live levels the
    // test began with.
    EXPECT_STREQ(g_status, "Zone max markers OFF: station markers show each station peak values.");
}

TEST_F(PresetPageTest, ExportWithNoAssignmentsWritesOnlyTheHeader) {
    std::filesystem::path out = dir / "zones.csv";
    // The answer is queued before the click because the export asks for the path while the click
    // is being handled.
    fake_queue_dialog_answer(out);
    fake_click(window, IDC_SET_EXPORT_ZONES);
    ASSERT_EQ(g_fake.dialogs.size(), 1u);
    EXPECT_TRUE(g_fake.dialogs[0].save);
    EXPECT_EQ(g_fake.dialogs[0].dialog.title, "Export temporary zone assignments");
    EXPECT_EQ(g_fake.dialogs[0].dialog.initial_name, "zone_assignments.csv");
    EXPECT_TRUE(g_fake.dialogs[0].dialog.overwrite_prompt);
    // The grid has three stations with zones of their own, yet no row is written: the export lists
    // assignments made by hand. The file still begins with the UTF-8 byte order mark and the
    // header.
    EXPECT_EQ(read_file(out), "\xEF\xBB\xBFstation_no,grid_index,grid_x,grid_y,zone_id,zone_name\n");
    EXPECT_EQ(std::string(g_status), "Exported 0 zone assignment row(s): " + out.string());
}

TEST_F(PresetPageTest, ExportWritesAssignedStationsInOrderWithQuotedNames) {
    // Stations are assigned in the order 2, 1, 0, while the file must list them by station number,
    // which is the index plus one.
    station_zone_override_set(&g_grid, 2, 70, "Busan \"east\" coast");
    // This station has no cell, so its index and both coordinates are written as -1. An empty name
    // does not make the assignment void, because the zone id is set.
    station_zone_override_set(&g_grid, 1, 12, "");
    station_zone_override_set(&g_grid, 0, 5, "\xE6\x9D\xB1\xE4\xBA\xAC");   // a UTF-8 name, as typed
    // The overrides were set without going through the window, so the summary needs a refresh to
    // count them.
    settings_refresh();
    EXPECT_NE(text_of(IDC_SET_PRESET_SUMMARY).find("zone edits 3"), std::string::npos)
        << text_of(IDC_SET_PRESET_SUMMARY);

    std::filesystem::path out = dir / "zones.csv";
    int rows = -1;
    ASSERT_TRUE(write_zone_assignment_csv(out, &rows));
    EXPECT_EQ(rows, 3);
    // The grid index is y * width + x: 2 * 10 + 3 = 23 and 4 * 10 + 9 = 49. Names are put in
    // quotes even when empty, and a quote inside a name is doubled.
    EXPECT_EQ(read_file(out),
              "\xEF\xBB\xBFstation_no,grid_index,grid_x,grid_y,zone_id,zone_name\n"
              "1,23,3,2,5,\"\xE6\x9D\xB1\xE4\xBA\xAC\"\n"
              "2,-1,-1,-1,12,\"\"\n"
              "3,49,9,4,70,\"Busan \"\"east\"\" coast\"\n");
}

TEST_F(PresetPageTest, ExportFailureAndCancelLeaveNoFile) {
    // No answer is queued, which the fake dialog treats as a cancel. The status must keep its old
    // text and not report a failure.
    fake_click(window, IDC_SET_EXPORT_ZONES);   // cancelled
    EXPECT_STREQ(g_status, "Ready.");
    // The parent folder does not exist and the export does not create it, so opening the file
    // fails.
    std::filesystem::path out = dir / "missing_dir" / "zones.csv";
    fake_queue_dialog_answer(out);
    fake_click(window, IDC_SET_EXPORT_ZONES);
    EXPECT_STREQ(g_status, "Failed to export zone assignments.");
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(PresetPageTest, SaveStationCsvGoesToTheMainWindowsDialog) {
    // The lambda captures nothing, so it can reach the counter only because the counter is static.
    // It is set to 0 separately, since a static keeps its value when the test is repeated in one
    // process.
    static int calls = 0;
    calls = 0;
    g_settings_host.save_station_csv_dialog = [](PlatWindow) { calls++; };
    fake_click(window, IDC_SET_SAVE_STATION_CSV);
    EXPECT_EQ(calls, 1);
    // The default host is put back so that later tests do not call this lambda. The check above is
    // non-fatal, so this line is reached even when it fails.
    g_settings_host = SettingsHost{};
}

}  // namespace
