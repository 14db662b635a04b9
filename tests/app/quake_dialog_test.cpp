/*
 * The Earthquake dialog on the fake platform: key U opens it with the kept texts, OK
 * lays the field down as source nodes that one undo takes back, a refused earthquake
 * shows its reason and keeps the dialog, an empty mechanism comes from the plate
 * interfaces, and Pick on map sets the epicentre from the next click.
 */
#include "app/quake_dialog.h"

#include "core/projection.h"
#include "program/run.h"
#include "platform/status.h"
#include "tests/app/main_window_fixture.h"

#include <cstdio>
#include <string>

namespace {

// Fills in the dialog's controls by id and presses its buttons, then checks the effect on the
// shared source list, the status line, the message boxes and the pick flag. Each test starts from
// a flat 120 x 90 grid, default texts and no sources, so a source count above zero comes from the
// earthquake just applied. The dialog is reached through the main window, which must be open
// before U is sent and which also receives the map clicks.
constexpr uint32_t NX = 120, NY = 90;

class QuakeDialogTest : public MainWindowFixture {
protected:
    void SetUp() override {
        load_grid(NX, NY, grid_fixture::uniform_depths(NX, NY, 3000.0f));
        // The dialog's texts live in a global that survives closing it, so without this reset one
        // test's typing would show up in the next.
        g_quake_dialog_texts = QuakeDialogTexts{};
        g_quake_pick_mode = 0;
        open_main_window();
        g_main_hwnd = window;
    }
    void TearDown() override {
        // Some tests end with the dialog still open, as after a refusal, so it is destroyed here
        // before the base fixture takes down its owner.
        if (g_quake_dialog_hwnd != PLAT_NO_WINDOW) plat_destroy_window(g_quake_dialog_hwnd);
        g_main_hwnd = PLAT_NO_WINDOW;
        MainWindowFixture::TearDown();
    }
    PlatWindow open_dialog() {
        fake_key(window, 'U');
        return fake_find_window(QUAKE_DIALOG_CLASS);
    }
    // An Mw 7 thrust in the middle of the test grid (about 25.9 N, 116.0 E).
    void type_middle_quake(PlatWindow d, const char *dip = "20") {
        // Coordinates are derived from the grid, row 45 and column 60, and passed as text because
        // the controls hold strings. The dip is a parameter so that a test can supply one out of
        // range.
        char lat[32], lon[32];
        snprintf(lat, sizeof lat, "%.3f", projection_lat_deg_at_row(NY / 2));
        snprintf(lon, sizeof lon, "%.3f", projection_lon_deg_at_col(NX / 2));
        fake_type(d, ID_QUAKE_LAT, lat);
        fake_type(d, ID_QUAKE_LON, lon);
        fake_type(d, ID_QUAKE_DEPTH, "15");
        fake_type(d, ID_QUAKE_MW, "7.0");
        fake_type(d, ID_QUAKE_STRIKE, "30");
        fake_type(d, ID_QUAKE_DIP, dip);
        fake_type(d, ID_QUAKE_RAKE, "90");
    }
};

}  // namespace

TEST_F(QuakeDialogTest, KeyUOpensTheDialogWithTheKeptTexts) {
    PlatWindow d = open_dialog();
    ASSERT_NE(d, PLAT_NO_WINDOW);
    EXPECT_EQ(fake_window(d)->title, "Earthquake");
    EXPECT_EQ(fake_window(d)->desc.owner, window);
    EXPECT_EQ(fake_control(d, ID_QUAKE_LAT)->text, "38.297");
    EXPECT_EQ(fake_control(d, ID_QUAKE_SCALING)->text, "strasser2010");
    // Cancel applies nothing but still keeps what was typed: 8.2 is there again when the dialog is
    // reopened.
    fake_type(d, ID_QUAKE_MW, "8.2");
    fake_click(d, ID_QUAKE_CANCEL);
    EXPECT_FALSE(plat_window_exists(d));
    EXPECT_EQ(g_sources.count, 0u);
    d = open_dialog();
    EXPECT_EQ(fake_control(d, ID_QUAKE_MW)->text, "8.2");
}

TEST_F(QuakeDialogTest, OkLaysTheFieldDownAndOneUndoTakesItBack) {
    PlatWindow d = open_dialog();
    type_middle_quake(d);
    fake_click(d, ID_QUAKE_OK);
    EXPECT_FALSE(plat_window_exists(d));
    ASSERT_GT(g_sources.count, 100u);
    // Only the start of the status is compared, which leaves the computed uplift figure open. The
    // size is fixed by magnitude 7.0 and the scaling law in the dialog.
    EXPECT_EQ(std::string(g_status).rfind("Earthquake Mw 7.00, 41 x 38 km, largest uplift ", 0), 0u) << g_status;
    // Starting at zero ignores nodes with negative heights, so the check needs at least one node
    // raised by more than 0.1 m.
    float top = 0.0f;
    for (size_t i = 0; i < g_sources.count; i++) top = std::max(top, g_sources.items[i].height_m);
    EXPECT_GT(top, 0.1f);
    EXPECT_EQ(g_time_s, 0);
    // The field is more than 100 nodes, yet a single Ctrl+Z must empty the list, so it has to be
    // stored as one undo step.
    fake_key(window, 'Z', false, true);
    EXPECT_EQ(g_sources.count, 0u);
}

TEST_F(QuakeDialogTest, RefusedEarthquakeKeepsTheDialogAndSaysWhy) {
    PlatWindow d = open_dialog();
    type_middle_quake(d, "95");
    fake_click(d, ID_QUAKE_OK);
    EXPECT_TRUE(plat_window_exists(d));
    EXPECT_EQ(g_sources.count, 0u);
    // This one asserts instead of expecting, because back() on an empty vector is undefined.
    ASSERT_FALSE(g_fake.boxes.empty());
    EXPECT_EQ(g_fake.boxes.back().title, "Earthquake");
    EXPECT_NE(g_fake.boxes.back().text.find("dip must lie above 0 and at most 90"), std::string::npos)
        << g_fake.boxes.back().text;
    // Each round corrects the previous fault and adds a new one, so the latest box names the new
    // reason: first dip 95, then an incomplete law name, then a latitude outside the grid.
    fake_type(d, ID_QUAKE_DIP, "20");
    fake_type(d, ID_QUAKE_SCALING, "strasser");
    fake_click(d, ID_QUAKE_OK);
    EXPECT_NE(g_fake.boxes.back().text.find("The scaling law is one of strasser2010"), std::string::npos);
    fake_type(d, ID_QUAKE_LAT, "45.0");
    fake_type(d, ID_QUAKE_SCALING, "jma");
    fake_click(d, ID_QUAKE_OK);
    EXPECT_NE(g_fake.boxes.back().text.find("lies off the grid"), std::string::npos) << g_fake.boxes.back().text;
    EXPECT_TRUE(plat_window_exists(d));
}

TEST_F(QuakeDialogTest, EmptyMechanismComesFromThePlateInterfaces) {
    PlatWindow d = open_dialog();
    type_middle_quake(d);
    // Clearing these three leaves position, depth and magnitude filled in, so the mechanism is the
    // one thing the dialog has to find for itself.
    for (int id : {ID_QUAKE_STRIKE, ID_QUAKE_DIP, ID_QUAKE_RAKE}) fake_type(d, id, "");
    fake_click(d, ID_QUAKE_OK);
    ASSERT_GT(g_sources.count, 0u);
    EXPECT_NE(std::string(g_status).find("No mechanism given: strike"), std::string::npos) << g_status;
    EXPECT_NE(std::string(g_status).find("rake 90"), std::string::npos) << g_status;
}

TEST_F(QuakeDialogTest, PickOnMapSetsTheEpicentreFromTheNextClick) {
    PlatWindow d = open_dialog();
    fake_click(d, ID_QUAKE_PICK);
    EXPECT_EQ(g_quake_pick_mode, 1);
    EXPECT_STREQ(g_status, "Earthquake: click the epicentre on the map.");
    const CellScreenRect cell = grid_cell_screen_rect(40, 30);
    fake_mouse(window, PlatMsgType::LButtonDown, cell.cx, cell.cy);
    fake_mouse(window, PlatMsgType::LButtonUp, cell.cx, cell.cy);
    EXPECT_EQ(g_quake_pick_mode, 0);
    char lat[32];
    // Formatted with the same three decimals as the field's text, since the comparison is between
    // strings and not numbers.
    snprintf(lat, sizeof lat, "%.3f", projection_lat_deg_at_row(30));
    EXPECT_EQ(fake_control(d, ID_QUAKE_LAT)->text, lat);
    EXPECT_EQ(g_sources.count, 0u);   // the click painted nothing
}
