// Preset files: the exact format, the load rules, round trips and bad input.
#include "source/preset.h"

#include "platform/status.h"
#include "source/source_host.h"
#include "source_fixture.h"
#include "program/run.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

int g_restarts = 0;
void count_restart(ScenarioRun *) { ++g_restarts; }

struct PresetTest : SeaFixture {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    fs::path dir = fs::temp_directory_path() / ("preset_test_" + std::to_string(getpid()));
    PresetDisplaySettings display;

    void SetUp() override {
        SeaFixture::SetUp();
        fs::create_directories(dir);
        g_restarts = 0;
        g_source_host = SourceHost();
        g_source_host.restart_run = count_restart;
        display = PresetDisplaySettings();
    }
    void TearDown() override {
        g_source_host = SourceHost();
        // The whole directory goes after each test. The count made by entries() depends on that,
        // since leftovers of an earlier test would be counted too.
        fs::remove_all(dir);
        SeaFixture::TearDown();
    }
    // Binary mode keeps the bytes as given, including \r and a byte order mark. The stream is a
    // temporary that closes at the end of its statement, so the file is complete on disk before
    // the path is returned.
    fs::path write(const std::string &name, const std::string &text) {
        fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    static std::string read(const fs::path &p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    size_t entries() { return (size_t)std::distance(fs::directory_iterator(dir), fs::directory_iterator()); }
    // The append takes cell, height and delay (0 here). Slip is set afterwards, and the reference
    // lets a test fill in further fields such as dip, ids and geometry.
    SourcePoint &add(int x, int y, float h, float slip) {
        size_t i = source_list_append(&g_sources, x, y, h, 0);
        g_sources.items[i].slip_m = slip;
        return g_sources.items[i];
    }
    // Goes through a real file, overwriting in.csv each time, so opening and line reading are
    // tested along with the parsing. The report is optional.
    bool load(const std::string &text, PresetLoadReport *report = nullptr) {
        return load_preset_file(write("in.csv", text), &display, report);
    }
};

// Begins with the three bytes of the UTF-8 byte order mark. The # that follows is not a hex digit,
// so it cannot be drawn into the \xBF escape.
const char k_header[] =
    "\xEF\xBB\xBF# tsunami_gui_preset_v1\n"
    "# rows: PARAM,key,value or SOURCE,grid_x,grid_y,height_m,delay_s,slip_m[,dip_deg,moment_area_factor,fault_id,"
    "patch_id,strike_deg,depth_km,width_km,length_km]\n";

}  // namespace

TEST_F(PresetTest, WritesTheFormatByteForByte) {
    // A node whose height was made from its slip: the full row.
    SourcePoint &a = add(10, 20, preset_recompute_height_from_slip_depth(1.0f, 20.0f, 12.0f, 0.0f), 1.0f);
    a.delay_s = 30;
    a.dip_deg = 20.0f;
    a.moment_area_factor = 1.25f;
    a.fault_id = 2;
    a.patch_id = 3;
    a.strike_deg = 45.5f;
    a.depth_km = 12.0f;
    a.width_km = 20.0f;
    a.length_km = 40.0f;
    SourcePoint &b = add(11, 20, -0.25f, 0.7f);  // subsidence: slip 0; no dip or factor of its own
    // A factor of 0 means the node has none. The row then gets the one for its dip: 1 / cos 15 =
    // 1.03527617.
    b.moment_area_factor = 0.0f;
    // Heights not made from the slip: a CSV node (slip = height) as four values, a node
    // tuned to another height with its slip as 0, so that a load keeps the heights.
    SourcePoint &c = add(12, 20, 5.0f, 5.0f);
    // Slip equals height here, so nothing would be lost by leaving the slip out: a row of four
    // values loads with slip = height. A fifth value would make the loader rebuild the height and
    // lose the 5 m.
    c.delay_s = 60;
    c.moment_area_factor = 0.0f;
    // Height 0 with a slip of 2 is what zeroing a height in node tune leaves behind. Writing the
    // slip as 2 would raise the node again on load, so the row carries 0 and the height is kept as
    // read.
    SourcePoint &d = add(13, 20, 0.0f, 2.0f);
    d.fault_id = 9000;
    d.patch_id = 1;
    d.depth_km = 5.0f;
    g_fault_width_km = 0.5f;     // sanitised to 1 on the way
    display.wave_display_coeff = 2.5f;
    display.wave_overlay_alpha = 0.25f;
    fs::path path = dir / "p.csv";
    std::string error;
    ASSERT_TRUE(save_current_preset_file(&g_run, path, display, &error)) << error;
    // Saving corrects the live setting too, not just the text, so the program and the file agree
    // after a save.
    EXPECT_EQ(g_fault_width_km, 1.0f);
    char height_a[32];
    // Nine significant digits are enough to bring a float back exactly. The height is printed here
    // rather than typed in, because it comes out of a calculation. The PARAM rows use more digits,
    // which is why 0.45 appears as 0.449999988079.
    snprintf(height_a, sizeof height_a, "%.9g", (double)a.height_m);
    EXPECT_EQ(read(path), std::string(k_header) +
                              "PARAM,new_source_height_m,1\n"
                              "PARAM,new_source_delay_s,15\n"
                              "PARAM,brush_radius_cells,2\n"
                              "PARAM,fault_width_km,1\n"
                              "PARAM,subsidence_ratio,0.449999988079\n"
                              "PARAM,fault_dip_deg,15\n"
                              "PARAM,strike_slip_mix,0\n"
                              "PARAM,fault_strike_deg,0\n"
                              "PARAM,strike_smoothing_strength,2\n"
                              "PARAM,source_depth_km,20\n"
                              "PARAM,rupture_velocity_km_s,2.5\n"
                              "PARAM,rupture_delay_cursor_s,0\n"
                              "PARAM,source_profile_mode,1\n"
                              "PARAM,strike_slip_sense,1\n"
                              "PARAM,bilateral_rupture,0\n"
                              "PARAM,wave_display_coeff,2.5\n"
                              "PARAM,wave_overlay_alpha,0.25\n"
                              "PARAM,fault_stamp_length_km,40\n"
                              "PARAM,subsidence_side,1\n"
                              "SOURCE_HEADER,grid_x,grid_y,height_m,delay_s,slip_m,dip_deg,moment_area_factor,fault_id,"
                              "patch_id,strike_deg,depth_km,width_km,length_km\n"
                              "SOURCE,10,20," + height_a + ",30,1,20,1.25,2,3,45.5,12,20,40\n"
                              "SOURCE,11,20,-0.25,0,0,15,1.03527617,0,0,0,0,0,0\n"
                              "SOURCE,12,20,5,60\n"
                              "SOURCE,13,20,0,0,0,15,1,9000,1,0,5,0,0\n");
}

// Every kind of node comes back from a preset: painted with the brush (its slip, the
// height rebuilt from it), loaded from a sources CSV (slip = height) and tuned in node
// tune (slip scaled, height zeroed), these with their heights and, but for the zeroed
// one, their slips.
TEST_F(PresetTest, RoundTripGivesBackTheHeightOfEveryNode) {
    // Set before painting and loading, so that the nodes take a dip other than the start value of
    // 15.
    g_fault_dip_deg = 20.0f;
    ASSERT_GT(paint_source_disc(&g_run, 20, 150), 0);
    // Marks the border in the list: indices below it are painted nodes, those from it on come from
    // the CSV. The stamping starts here so that it leaves the painted nodes alone.
    const size_t painted = g_sources.count;
    ASSERT_TRUE(load_sources_csv(&g_sources, write("s.csv", "5,5,5.0,0\n6,5,-0.75,30\n7,5,0.3,0\n").c_str()));
    source_stamp_loaded_nodes(&g_fault_settings, &g_sources, painted);
    // One node of each origin is edited: the first painted one has its height set to 0, and the
    // third CSV one, at (7, 5), goes from 0.3 m slip to 1.0 m with its height scaled by the same
    // ratio.
    const size_t zeroed = 0, scaled = painted + 2;
    node_tune_select_only(&g_run, (int)zeroed);
    node_tune_zero_height(&g_run);
    node_tune_select_only(&g_run, (int)scaled);
    node_tune_adjust_slip(&g_run, 0.7f);
    node_tune_clear_selection();
    // A copy by value, since the list is emptied and filled again before the comparison.
    const std::vector<SourcePoint> before(g_sources.items, g_sources.items + g_sources.count);
    ASSERT_TRUE(save_current_preset_file(&g_run, dir / "p.csv", display));
    const std::string text = read(dir / "p.csv");
    // The newlines on both sides make sure that the row ends after the delay. With more values
    // behind it the loader could rebuild the height from a slip.
    EXPECT_NE(text.find("\nSOURCE,5,5,5,0\n"), std::string::npos) << text;

    source_list_clear(&g_sources);
    ASSERT_TRUE(load_preset_file(dir / "p.csv", &display));
    ASSERT_EQ(g_sources.count, before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        const SourcePoint &was = before[i], &now = g_sources.items[i];
        // Painted nodes are left out of this check, because a load rebuilds their uplift from slip
        // and need not give the painted height. The CSV nodes and the zeroed one have to keep
        // theirs.
        if (i >= painted || i == zeroed) {
            EXPECT_FLOAT_EQ(now.height_m, was.height_m) << "node " << i;
        }
        EXPECT_EQ(now.delay_s, was.delay_s) << "node " << i;
        // The zeroed node was saved with slip 0 to protect its height, so its slip cannot come
        // back. The others are compared by effective slip, which is 0 for subsidence.
        if (i != zeroed) {
            EXPECT_FLOAT_EQ(now.slip_m, source_effective_slip_m(&was)) << "node " << i;
        }
        if (i >= painted) {
            EXPECT_EQ(now.dip_deg, was.dip_deg) << "node " << i;
        }
    }
    EXPECT_EQ(g_sources.items[zeroed].height_m, 0.0f);
    int uplift = 0;
    // Counts what the loader should have rebuilt: painted nodes with more than 0.0005 m of
    // effective slip. The CSV nodes were written without a slip and do not take part.
    for (size_t i = 0; i < painted; ++i) uplift += i != zeroed && source_effective_slip_m(&before[i]) > 0.0005f;
    EXPECT_EQ(g_last_preset_recalculated_from_slip, uplift) << "painted uplift, not the zeroed node";
}

TEST_F(PresetTest, RoundTripRestoresSettingsAndRebuildsUpliftFromSlip) {
    g_new_source_height_m = 1.0f;  // slip 1 m, dip 15, curved brush with subsidence
    g_source_depth_km = 20.0f;
    g_fault_strike_deg = 30.0f;
    g_rupture_velocity_km_s = 3.5f;
    g_bilateral_rupture = 1;
    ASSERT_GT(paint_source_disc(&g_run, 20, 150), 0);
    // The patch id of -1 marks this node as derived. It is added last, so dropping it does not
    // shift the indices of the others.
    SourcePoint &derived = add(1, 1, 0.3f, 0.3f);
    derived.fault_id = 4;
    derived.patch_id = -1;
    const std::vector<SourcePoint> painted(g_sources.items, g_sources.items + g_sources.count);
    display.wave_display_coeff = 3.0f;
    ASSERT_TRUE(save_current_preset_file(&g_run, dir / "p.csv", display));

    // Without this reset the settings would still hold the saved values, and the checks below
    // would pass even if the loader ignored the PARAM rows.
    SeaFixture::reset_settings();  // everything back to the start values ...
    display = PresetDisplaySettings();
    // An old list with a selected node shows that a load replaces the list instead of adding to
    // it, and clears the flags and the primary, which would otherwise point at a new node by its
    // index.
    add(5, 5, 9.0f, 9.0f);          // ... and another list in place
    node_tune_select_only(&g_run, 0);
    PresetLoadReport report;
    ASSERT_TRUE(load_preset_file(dir / "p.csv", &display, &report));
    EXPECT_FLOAT_EQ(g_fault_strike_deg, 30.0f);
    EXPECT_FLOAT_EQ(g_rupture_velocity_km_s, 3.5f);
    EXPECT_EQ(g_bilateral_rupture, 1);
    EXPECT_FLOAT_EQ(display.wave_display_coeff, 3.0f);
    EXPECT_EQ(g_restarts, 1);
    EXPECT_EQ(g_selected_source_i, -1);
    EXPECT_EQ(node_tune_selected_count(&g_run), 0u);

    // The derived row is valid and counts as accepted; it is dropped from the list only
    // afterwards. That is why this number is one above the list's count.
    EXPECT_EQ(report.accepted_rows, painted.size());
    ASSERT_EQ(g_sources.count, painted.size() - 1) << "the derived node is dropped";
    int rebuilt = 0, kept = 0;
    // The bound i + 1 < size leaves out the derived node at the end, which has no counterpart in
    // the loaded list.
    for (size_t i = 0; i + 1 < painted.size(); ++i) {
        const SourcePoint &was = painted[i], &now = g_sources.items[i];
        ASSERT_EQ(now.grid_x, was.grid_x);
        ASSERT_EQ(now.grid_y, was.grid_y);
        EXPECT_EQ(now.delay_s, was.delay_s);
        // Above 0.0005 m of slip the height is rebuilt: 1 * sin 15 = 0.258819. The 20 km of the
        // depth setting have no part in it, or the result would be smaller. At or below the limit
        // the height is kept as written and slip is 0.
        if (source_effective_slip_m(&was) > 0.0005f) {
            EXPECT_NEAR(now.height_m, 0.258819f, 1e-6) << "slip 1 m at depth 0 and dip 15";
            EXPECT_FLOAT_EQ(now.slip_m, source_effective_slip_m(&was));
            ++rebuilt;
        } else {
            EXPECT_FLOAT_EQ(now.height_m, was.height_m);
            EXPECT_EQ(now.slip_m, 0.0f);
            ++kept;
        }
    }
    // Guards the test itself: if the disc had no subsidence, the branch that keeps heights would
    // never have run.
    EXPECT_GT(kept, 0) << "the disc has subsidence";
    EXPECT_EQ(g_last_preset_recalculated_from_slip, rebuilt) << "the derived row is not rebuilt";
}

TEST_F(PresetTest, SourceRowsOfFourFiveAndMoreValues) {
    // A dip other than 15 makes it visible which values come from the settings and which from the
    // row.
    g_fault_dip_deg = 30.0f;
    g_source_profile_mode = 1;
    ASSERT_TRUE(load("SOURCE,10,20,0.5,30\n"
                     "SOURCE, 11 , 20 , 0.5 , 30 , 2\n"
                     "SOURCE,12,20,0.5,30,2,20,1.5,3,4,370,-5,0.5,1000\n"
                     "SOURCE,13,20,0.5,30,0,99,1.5,3,4,10,7,30,50\n"
                     "SOURCE,14,20\n"));
    // The row with only two values is left out, but it does not make the load fail.
    ASSERT_EQ(g_sources.count, 4u);
    const SourcePoint *n = g_sources.items;
    // Four values: there is no slip in the row, so slip is set to the height and nothing is
    // rebuilt. The factor comes from the setting's dip: 1 / cos 30 = 1.1547.
    EXPECT_FLOAT_EQ(n[0].height_m, 0.5f);
    EXPECT_FLOAT_EQ(n[0].slip_m, 0.5f);
    EXPECT_FLOAT_EQ(n[0].dip_deg, 30.0f);
    EXPECT_NEAR(n[0].moment_area_factor, 1.1547005f, 1e-6);

    // The fifth value is a slip, and it overrides the 0.5 m read as height: 2 * sin 30 = 1. The
    // spaces around the numbers do no harm.
    EXPECT_NEAR(n[1].height_m, 1.0f, 1e-6) << "2 m slip at depth 0 and the setting's dip 30";
    EXPECT_FLOAT_EQ(n[1].slip_m, 2.0f);

    // The row's own dip is usable, so the height is 2 * sin 20 = 0.684. The remaining values are
    // brought into range: strike 370 wraps to 10, width 0.5 rises to 1 and length 1000 falls to
    // 600.
    EXPECT_NEAR(n[2].height_m, 2.0f * 0.34202015f, 1e-6) << "the row's dip 20, its depth clamped to 0";
    EXPECT_FLOAT_EQ(n[2].dip_deg, 20.0f);
    EXPECT_FLOAT_EQ(n[2].moment_area_factor, 1.5f);
    EXPECT_FLOAT_EQ(n[2].strike_deg, 10.0f);
    EXPECT_EQ(n[2].depth_km, 0.0f);
    EXPECT_FLOAT_EQ(n[2].width_km, 1.0f);
    EXPECT_FLOAT_EQ(n[2].length_km, 600.0f);
    EXPECT_EQ(n[2].fault_id, 3);
    EXPECT_EQ(n[2].patch_id, 4);

    // No usable slip: height as read, the settings' dip and factor, the row's geometry.
    EXPECT_FLOAT_EQ(n[3].height_m, 0.5f);
    EXPECT_FLOAT_EQ(n[3].slip_m, 0.0f);
    EXPECT_FLOAT_EQ(n[3].dip_deg, 30.0f);
    EXPECT_NEAR(n[3].moment_area_factor, 1.1547005f, 1e-6);
    EXPECT_FLOAT_EQ(n[3].depth_km, 7.0f);
    EXPECT_FLOAT_EQ(n[3].width_km, 30.0f);
    // Only the second and third rows carry a positive slip. The first got its slip from the height
    // and the fourth has slip 0.
    EXPECT_EQ(g_last_preset_recalculated_from_slip, 2);
}

// Values out of range are corrected, not refused: a dip of 75 becomes 60, and a strike wraps, so
// -30 gives 330 and 725 - 720 gives 5. Spaces, tabs and a trailing \r around the fields are
// dropped. The brush radius is a special case, as it also sets the fault width.
TEST_F(PresetTest, ParamRowsFollowTheirLoadRules) {
    struct Case {
        const char *row;
        float *target;
        float want;
    } floats[] = {
        {"PARAM,fault_dip_deg,75", &g_fault_dip_deg, 60.0f},
        {"PARAM,rupture_velocity_km_s,0", &g_rupture_velocity_km_s, 0.1f},
        {"PARAM,fault_strike_deg,-30", &g_fault_strike_deg, 330.0f},
        {"PARAM,fault_strike_deg,725", &g_fault_strike_deg, 5.0f},
        {"PARAM,source_depth_km,900", &g_source_depth_km, 700.0f},
        {"PARAM,strike_smoothing_strength,-1", &g_strike_smoothing_strength, 0.0f},
        {"PARAM,fault_stamp_length_km,nan", &g_fault_stamp_length_km, 40.0f},
        {"PARAM,fault_width_km,nan", &g_fault_width_km, 20.0f},
        {"PARAM,new_source_height_m,2.5", &g_new_source_height_m, 2.5f},
        {"  PARAM,  fault_dip_deg \t ,  30  \r", &g_fault_dip_deg, 30.0f},
        {"PARAM,fault_dip_deg,nan", &g_fault_dip_deg, 15.0f},  // refused: the dip stays
        {"PARAM,fault_dip_deg;45", &g_fault_dip_deg, 15.0f},
        {"PARAM,brush_radius_cells,10", &g_fault_width_km, 95.937805f},  // 2 * 10 * 4.63344 / cos 15
    };
    for (const Case &c : floats) {
        // Every row starts from the start values, so a row that should leave a setting alone can
        // be checked against them, and one row cannot affect the next.
        SeaFixture::reset_settings();
        ASSERT_TRUE(load(std::string(c.row) + "\n")) << c.row;
        EXPECT_NEAR(*c.target, c.want, 1e-4) << c.row;
    }
    // Integer settings are read as numbers and rounded: 14.5 gives 15 and -7.2 gives -7. For the
    // two settings that hold a sign, rounding comes first: -0.6 becomes -1, while -0.4 becomes 0
    // and ends as 1, where a look at the sign alone would have given -1.
    struct IntCase {
        const char *row;
        int *target;
        int want;
    } ints[] = {
        {"PARAM,source_profile_mode,0.4", &g_source_profile_mode, 0},
        {"PARAM,source_profile_mode,-3", &g_source_profile_mode, 1},
        {"PARAM,new_source_delay_s,14.5", &g_new_source_delay_s, 15},
        {"PARAM,new_source_delay_s,-7.2", &g_new_source_delay_s, -7},
        {"PARAM,subsidence_side,-0.6", &g_subsidence_side, -1},
        {"PARAM,strike_slip_sense,-0.4", &g_strike_slip_sense, 1},
        {"PARAM,bilateral_rupture,1", &g_bilateral_rupture, 1},
    };
    for (const IntCase &c : ints) {
        SeaFixture::reset_settings();
        ASSERT_TRUE(load(std::string(c.row) + "\n")) << c.row;
        EXPECT_EQ(*c.target, c.want) << c.row;
    }
    // An unknown key is passed over and the load still succeeds. The display values are limited as
    // well: 3 comes down to 1 and 0.01 goes up to 0.05.
    ASSERT_TRUE(load("PARAM,wave_overlay_alpha,3\nPARAM,wave_display_coeff,0.01\nPARAM,no_such_key,1\n"));
    EXPECT_EQ(display.wave_overlay_alpha, 1.0f);
    EXPECT_FLOAT_EQ(display.wave_display_coeff, 0.05f);
    EXPECT_EQ(g_sources.count, 0u) << "a preset of settings only empties the list";
}

TEST_F(PresetTest, ByteOrderMarkAndCommentsChangeNothing) {
    // Mixes what the loader has to pass over (a comment, an empty line, a leading tab, the header
    // row) with a plain line of four numbers that has no keyword and still makes a node. The PARAM
    // row stands before that line, which therefore gets dip 25.
    const std::string body = "# a comment\n\n\tSOURCE,3,4,0.25,15\nPARAM,fault_dip_deg,25\nSOURCE_HEADER,x\n7,8,0.5,45\n";
    ASSERT_TRUE(load(body));
    const std::vector<SourcePoint> plain(g_sources.items, g_sources.items + g_sources.count);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_FLOAT_EQ(plain[1].slip_m, 0.5f) << "a plain source line: slip = height";
    EXPECT_FLOAT_EQ(plain[1].dip_deg, 25.0f) << "and the settings of the moment";
    // The first load left the dip at 25. It has to go back first, or the last check would hold
    // even if the second load skipped the PARAM row.
    SeaFixture::reset_settings();
    ASSERT_TRUE(load("\xEF\xBB\xBF" + body));
    ASSERT_EQ(g_sources.count, plain.size());
    // Compares the nodes as raw bytes, so a difference in a field that has no check of its own is
    // found too.
    EXPECT_EQ(memcmp(g_sources.items, plain.data(), plain.size() * sizeof(SourcePoint)), 0);
    EXPECT_FLOAT_EQ(g_fault_dip_deg, 25.0f);
}

TEST_F(PresetTest, BadRowsAreSkippedAndCounted) {
    std::string text = "SOURCE,1,2,0.5,15\n"
                       "SOURCE,1,3,0.5\n"                 // truncated: 3 values
                       "SOURCE,1,4,nan,15\n"              // not a height
                       "SOURCE,1,5,1e30,15\n"             // beyond any sea-floor displacement
                       "SOURCE,1,6,0.5,15,5e6\n"          // nor is this slip
                       "SOURCE,99999999999,7,0.5,15\n"    // no int
                       "PARAM,fault_dip_deg\n" +
                       std::string(10000, 'x') + "\n" +   // a line of 10 000 characters
                       "SOURCE," + std::string(600, ' ') + "1,8,0.5,15\n" +
                       "SOURCE,1,9,0.5,15\n";
    PresetLoadReport report;
    ASSERT_TRUE(load(text, &report));
    ASSERT_EQ(g_sources.count, 2u);
    EXPECT_EQ(g_sources.items[1].grid_y, 9);
    EXPECT_EQ(report.skipped_lines, 8u);
    EXPECT_EQ(report.first_skipped_line, 2u);
    for (size_t i = 0; i < g_sources.count; ++i) EXPECT_TRUE(std::isfinite(g_sources.items[i].height_m));
}

TEST_F(PresetTest, LoadCommandReportsAndUndoBringsTheListBack) {
    add(5, 5, 0.7f, 0.7f);
    add(6, 5, 0.8f, 0.8f);
    // A file that cannot be read leaves list and run alone, but the snapshot has already been
    // taken, so the undo stack grows by one.
    EXPECT_FALSE(preset_load_command(dir / "missing.csv", &display));
    EXPECT_STREQ(g_status, "Failed to load preset.");
    EXPECT_EQ(g_sources.count, 2u) << "nothing changes when the file cannot be read";
    EXPECT_EQ(g_source_undo_count, 1) << "the snapshot is pushed before the load";
    EXPECT_EQ(g_restarts, 0);

    // Only the first row has a slip value, so one of the two nodes is rebuilt. No line was
    // skipped, so the message ends there; the part about unusable lines appears only when there
    // are some.
    ASSERT_TRUE(preset_load_command(write("a.csv", "SOURCE,1,1,0.5,15,1\nSOURCE,2,1,0.5,15\n"), &display));
    EXPECT_STREQ(g_status, "Loaded preset and applied 2 source point(s); rebuilt 1 from slip+depth.");
    ASSERT_TRUE(preset_load_command(write("b.csv", "SOURCE,1,1,0.5,15\nSOURCE,1,2\n"), &display));
    EXPECT_STREQ(g_status, "Loaded preset and applied 1 source point(s); rebuilt 0 from slip+depth. Skipped 1 unusable "
                           "line(s), first at line 2.");

    // There are three snapshots, one for each load command. The first undo brings back the list of
    // a.csv, the second the original two nodes, and the third the same two again, from before the
    // load that failed.
    source_undo_restore(&g_run);
    source_undo_restore(&g_run);
    source_undo_restore(&g_run);
    ASSERT_EQ(g_sources.count, 2u);
    EXPECT_FLOAT_EQ(g_sources.items[1].height_m, 0.8f);
    EXPECT_STREQ(g_status, "Undo: restored before 'load preset'. Source nodes: 2.");
}

TEST_F(PresetTest, HundredThousandRowsLoadWhole) {
    std::string text;
    // The longest row, with x = 39 and y of three digits, has 23 characters with its newline, so
    // 24 for each row avoids regrowing the string.
    text.reserve(100000 * 24);
    for (int i = 0; i < 100000; ++i)
        text += "SOURCE," + std::to_string(i % 40) + "," + std::to_string(i / 40 % 310) + ",0.5,15,1\n";
    PresetLoadReport report;
    ASSERT_TRUE(load(text, &report));
    EXPECT_EQ(report.accepted_rows, 100000u);
    // There are only 40 * 310 = 12400 different cells, so the rows repeat cells many times over.
    // The full count shows that several nodes on one cell are kept and not merged.
    EXPECT_EQ(g_sources.count, 100000u);
    EXPECT_EQ(report.skipped_lines, 0u);
}

TEST_F(PresetTest, AFullDiskFailsTheSaveAndKeepsTheOlderFile) {
    for (int i = 0; i < 400; ++i) add(i % 40, i / 40, 0.5f, 1.0f);
    fs::path path = dir / "p.csv";
    ASSERT_TRUE(preset_save_command(path, display));
    EXPECT_EQ(std::string(g_status), "Saved preset: " + path.string());
    const std::string saved = read(path);
    // Makes sure the preset is well above the 4096 bytes allowed below, so that the second save
    // has to break off in the middle.
    ASSERT_GT(saved.size(), 8192u);
    // Changes what a save would write. If the second save got through to the file in any way, its
    // content would differ from the copy in saved.
    for (int i = 0; i < 400; ++i) g_sources.items[i].height_m = 0.25f;

    // A file-size limit below the preset's size stands in for a full disk: the writes
    // fail with EFBIG part of the way through.
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    struct rlimit small = old_limit;
    small.rlim_cur = 4096;
    // Going over the limit raises SIGXFSZ, which ends the process by default. It has to be ignored
    // before the limit is set, so that the write returns an error instead.
    sighandler_t old_handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    bool ok = preset_save_command(path, display, &error);
    // The limit holds for the whole process, including the test program's own output files. It is
    // lifted right after the save, before any check can write a message.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(ok);
    EXPECT_STREQ(g_status, "Failed to save preset.");
    // The caller's error text has to name the file and the system's reason, while the status line
    // stays short.
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    // The older content can survive only if the new text is not written straight over it. The
    // directory then holds just p.csv, so what the failed save had started has been removed again.
    EXPECT_EQ(read(path), saved) << "the older preset is untouched";
    EXPECT_EQ(entries(), 1u) << "no temporary file is left behind";
}
