/*
 * The Earthquake dialog; see app/quake_dialog.h.
 */
#include "app/quake_dialog.h"

#include "app/main_window.h"
#include "core/grid.h"
#include "core/projection.h"
#include "program/run.h"
#include "platform/status.h"
#include "driver/driver.h"
#include "quake/request.h"

#include <cstdio>
#include <string>

// Collects an earthquake as text and turns it into source cells for the driver. The edits are
// filled from g_quake_dialog_texts at creation and copied back by keep_texts before OK, a map pick
// or closing acts on them. OK rewrites the texts as option strings, so the values pass through
// quake_apply_option and quake_build_source before the driver gets any cells. A map pick runs
// through g_quake_pick_mode: the button sets it, and quake_dialog_pick_cell clears it and writes
// the epicentre back.
constexpr uint32_t QUAKE_DIALOG_BACKGROUND_RGB = 0xF0F0F0;

QuakeDialogTexts g_quake_dialog_texts;
PlatWindow g_quake_dialog_hwnd = PLAT_NO_WINDOW;
int g_quake_pick_mode = 0;

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

namespace {

// Ties an edit's id and label to the string that stores its text. The member pointer lets one
// table drive both creating the edits and reading them back, so a new field needs only its id, its
// string and a row here.
struct Field {
    int id;
    const char *label;
    std::string QuakeDialogTexts::*text;
};

const Field FIELDS[] = {
    {ID_QUAKE_LAT, "Latitude (deg N)", &QuakeDialogTexts::lat},
    {ID_QUAKE_LON, "Longitude (deg E)", &QuakeDialogTexts::lon},
    {ID_QUAKE_DEPTH, "Depth (km)", &QuakeDialogTexts::depth},
    {ID_QUAKE_MW, "Magnitude Mw", &QuakeDialogTexts::mw},
    {ID_QUAKE_STRIKE, "Strike (deg)", &QuakeDialogTexts::strike},
    {ID_QUAKE_DIP, "Dip (deg)", &QuakeDialogTexts::dip},
    {ID_QUAKE_RAKE, "Rake (deg)", &QuakeDialogTexts::rake},
    {ID_QUAKE_SCALING, "Scaling law", &QuakeDialogTexts::scaling},
};

// Stacks the rows from y = 14 in steps of 32. The eight fields end at 14 + 8 * 32 = 270, where the
// hint goes, and the buttons follow at 298. Each further field pushes these down by 32, so
// QUAKE_DIALOG_H has to leave room for it.
void create_controls(PlatWindow window) {
    int y = 14;
    for (const Field &f : FIELDS) {
        plat_create_control(window, PlatControlKind::Static, 0, f.label, 16, y + 3, 140, 20);
        plat_create_control(window, PlatControlKind::Edit, f.id, g_quake_dialog_texts.*f.text, 160, y, 180, 24,
                            PLAT_STYLE_BORDER | PLAT_STYLE_HSCROLL);
        y += 32;
    }
    plat_create_control(window, PlatControlKind::Static, 0, "Empty strike, dip and rake: the nearest plate interface.",
                        16, y, 330, 20);
    y += 28;
    plat_create_control(window, PlatControlKind::Button, ID_QUAKE_PICK, "Pick on map", 16, y, 110, 28);
    plat_create_control(window, PlatControlKind::Button, ID_QUAKE_OK, "OK", 140, y, 95, 28);
    plat_create_control(window, PlatControlKind::Button, ID_QUAKE_CANCEL, "Cancel", 245, y, 95, 28);
}

// Reads the live edits, so it has to run before the window is destroyed.
void keep_texts(PlatWindow window) {
    for (const Field &f : FIELDS) g_quake_dialog_texts.*f.text = plat_get_control_text(window, f.id);
}

std::string trimmed(const std::string &s) {
    const size_t a = s.find_first_not_of(" \t");
    // Text of blanks only has no first character to start from; substr with npos would throw.
    if (a == std::string::npos) return "";
    // For " 9.1" followed by a tab, the first kept index is 1 and the last 3, giving a length of 3
    // - 1 + 1 = 3.
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The --quake text of the edits; false with the reason when a needed value is empty.
bool quake_text(const QuakeDialogTexts &t, std::string *text, std::string *error) {
    // The order decides both the order in the text and which missing value is reported first.
    const std::pair<const char *, const std::string *> needed[] = {
        {"lat", &t.lat}, {"lon", &t.lon}, {"depth", &t.depth}, {"mw", &t.mw}};
    // Has to start empty, because emptiness decides whether a comma goes before a key.
    text->clear();
    for (const auto &[key, value] : needed) {
        if (trimmed(*value).empty()) {
            *error = std::string("Type the ") + (key[0] == 'l' ? (key[1] == 'a' ? "latitude" : "longitude")
                                                               : (key[0] == 'd' ? "depth" : "magnitude")) + ".";
            return false;
        }
        *text += (text->empty() ? "" : ",") + std::string(key) + "=" + trimmed(*value);
    }
    // Each blank value is left out on its own, without checking that the three are empty together.
    // A comma can always go first since four keys precede. The starting texts give
    // "lat=38.297,lon=142.373,depth=29,mw=9.1,strike=203,dip=10,rake=88".
    const std::pair<const char *, const std::string *> mechanism[] = {
        {"strike", &t.strike}, {"dip", &t.dip}, {"rake", &t.rake}};
    for (const auto &[key, value] : mechanism)
        if (!trimmed(*value).empty()) *text += "," + std::string(key) + "=" + trimmed(*value);
    return true;
}

void ok(PlatWindow window) {
    keep_texts(window);
    QuakeRequest request;
    std::string text, error;
    // The chain stops at the first failure, so error holds the reason of the step that failed.
    bool built = quake_text(g_quake_dialog_texts, &text, &error) &&
                 quake_apply_option("--quake", text.c_str(), &request, &error) &&
                 quake_apply_option("--scaling", trimmed(g_quake_dialog_texts.scaling).c_str(), &request, &error);
    QuakeSource source;
    if (built) built = quake_build_source(g_grid, request, &source, &error);
    // The prefix cut below is 16 characters long and is matched only at the start of the message.
    // The dialog stays open after the box, with its edits as typed.
    if (!built) {
        // The texts of the programs' options name the option; here the field is meant.
        if (error.rfind("option --quake: ", 0) == 0) error = error.substr(16);
        if (error.rfind("option --scaling ", 0) == 0) error = "The scaling law is one of " + std::string(scaling_law_names()) + ".";
        plat_message_box(window, error.c_str(), QUAKE_DIALOG_TITLE, PlatBoxButtons::Ok, PlatBoxIcon::Warning);
        return;
    }
    // Ends a pick still waiting for its click, so that a later map click is not taken as an
    // epicentre.
    g_quake_pick_mode = 0;
    driver_add_source_cells(source.deformation.cells, quake_status_text(source));
    if (g_main_hwnd != PLAT_NO_WINDOW) plat_invalidate(g_main_hwnd);
    plat_destroy_window(window);
}

// Serves both Cancel and the window's close button. Cancel keeps the typed texts for the next
// opening too; it only adds no source.
void close_dialog(PlatWindow window) {
    keep_texts(window);
    g_quake_pick_mode = 0;
    plat_destroy_window(window);
}

}  // namespace

void open_quake_dialog(PlatWindow owner) {
    // The handle alone is not enough: if its window no longer exists, a new dialog is created.
    if (g_quake_dialog_hwnd != PLAT_NO_WINDOW && plat_window_exists(g_quake_dialog_hwnd)) {
        plat_raise_window(g_quake_dialog_hwnd);
        return;
    }
    PlatWindow window = plat_create_window(plat_dialog_window(QUAKE_DIALOG_CLASS, QUAKE_DIALOG_TITLE, QUAKE_DIALOG_W, QUAKE_DIALOG_H, owner), quake_dialog_wnd_proc);
    if (window == PLAT_NO_WINDOW) return;
    g_quake_dialog_hwnd = window;
    plat_show_window(window);
    plat_raise_window(window);
}

// One click ends pick mode. The row gives the latitude and the column the longitude, each rounded
// to three decimals.
void quake_dialog_pick_cell(int gx, int gy) {
    g_quake_pick_mode = 0;
    char lat[32], lon[32];
    snprintf(lat, sizeof lat, "%.3f", projection_lat_deg_at_row(gy));
    snprintf(lon, sizeof lon, "%.3f", projection_lon_deg_at_col(gx));
    g_quake_dialog_texts.lat = lat;
    g_quake_dialog_texts.lon = lon;
    // The stored texts are already updated, so with no dialog open the picked epicentre appears at
    // the next opening.
    if (g_quake_dialog_hwnd != PLAT_NO_WINDOW && plat_window_exists(g_quake_dialog_hwnd)) {
        plat_set_control_text(g_quake_dialog_hwnd, ID_QUAKE_LAT, lat);
        plat_set_control_text(g_quake_dialog_hwnd, ID_QUAKE_LON, lon);
        plat_raise_window(g_quake_dialog_hwnd);
    }
    set_status("Earthquake epicentre: %s N %s E (cell %d,%d).", lat, lon, gx, gy);
}

// ---------------------------------------------------------------------------
// Window procedure
// ---------------------------------------------------------------------------

long quake_dialog_wnd_proc(PlatWindow window, const PlatMsg &msg) {
    switch (msg.type) {
    case PlatMsgType::Create:
        create_controls(window);
        return 0;
    case PlatMsgType::Paint:
        if (msg.canvas)
            msg.canvas->fill_rect(0, 0, msg.canvas->width(), msg.canvas->height(), QUAKE_DIALOG_BACKGROUND_RGB);
        return 0;
    case PlatMsgType::Command:
        // Other notifications, such as those from the edits, are dropped here.
        if (msg.notify != PLAT_NOTIFY_CLICKED) return 0;
        // This may destroy the window; the tests after it read only msg.id, which cannot match a
        // second button.
        if (msg.id == ID_QUAKE_OK) ok(window);
        if (msg.id == ID_QUAKE_CANCEL) close_dialog(window);
        if (msg.id == ID_QUAKE_PICK) {
            keep_texts(window);
            g_quake_pick_mode = 1;
            set_status("Earthquake: click the epicentre on the map.");
        }
        return 0;
    case PlatMsgType::Close:
        close_dialog(window);
        return 0;
    case PlatMsgType::Destroy:
        if (g_quake_dialog_hwnd == window) g_quake_dialog_hwnd = PLAT_NO_WINDOW;
        return 0;
    default:
        return 1;
    }
}
