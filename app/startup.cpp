/*
 * Start-up, main loop and shutdown; see app/startup.h.
 *
 * The order of the start-up steps matters: the coast overrides change the masks the
 * observation stations are checked against, the simulation is sized by the final
 * station count, and the window comes last so that its first paint finds everything
 * it draws. Shutdown frees in the reverse order of creation.
 */
#include "app/startup.h"

#include "app/driver.h"
#include "app/driver_hooks.h"
#include "app/main_window.h"
#include "app/pending_features.h"
#include "app/virtual_stations.h"
#include "core/grid.h"
#include "core/masks.h"
#include "core/sim.h"
#include "core/sources.h"
#include "core/status.h"
#include "core/zone_overrides.h"
#include "platform/platform.h"
#include "render/scene.h"
#include "render/viewport.h"
#include "source/node_tune.h"

#include <cstdio>

TextFont g_text_font;

static const char *const FALLBACK_FONT_FACE = "MS Shell Dlg 2";

int file_exists(const char *path) {
    if (!path) return 0;
    FILE *f = fopen(path, "rb");
    if (!f) return 0;
    fclose(f);
    return 1;
}

std::string path_join_dir_file(const std::string &path) {
    size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return COAST_OVERRIDE_FILE_NAME;
    // The whole directory is kept: a cut directory would name some other folder.
    return path.substr(0, slash + 1) + COAST_OVERRIDE_FILE_NAME;
}

static bool try_coast_override(const std::string &path) {
    return file_exists(path.c_str()) && load_land_override_csv(&g_grid, path.c_str());
}

std::string startup_load_coast_override(const char *data_path, const std::string &program_path) {
    std::string used;
    if (try_coast_override(COAST_OVERRIDE_FILE_NAME)) used = COAST_OVERRIDE_FILE_NAME;
    if (used.empty()) {
        std::string beside_data = path_join_dir_file(data_path ? data_path : "");
        // A bare data file name would only repeat the current-directory attempt.
        if (beside_data != COAST_OVERRIDE_FILE_NAME && try_coast_override(beside_data)) used = beside_data;
    }
    if (used.empty() && !program_path.empty() && program_path.size() < 260) {
        std::string beside_program = path_join_dir_file(program_path);
        if (try_coast_override(beside_program)) used = beside_program;
    }
    rebuild_solid_mask(&g_grid, g_coast_guard_cells);
    if (!used.empty())
        set_status("Default coast correction loaded. Use Settings for controls.");
    else
        set_status("No coast_override.csv found. Generated mask only.");
    return used;
}

const std::vector<std::string> &text_font_candidates() {
    // Japanese faces first (station and zone names are Japanese), then Korean and
    // Chinese ones; the Noto faces are what a Linux desktop usually has instead.
    static const std::vector<std::string> candidates = {
        "Meiryo UI", "Meiryo", "Yu Gothic UI", "Yu Gothic", "MS Gothic", "MS PGothic",
        "Malgun Gothic", "Microsoft JhengHei UI", "Microsoft YaHei UI", "SimSun",
        "Noto Sans CJK JP", "Noto Sans CJK KR",
    };
    return candidates;
}

std::string select_text_font_face() {
    for (const std::string &face : text_font_candidates())
        if (plat_font_family_exists(face)) return face;
    if (plat_font_family_exists(FALLBACK_FONT_FACE)) return FALLBACK_FONT_FACE;
    return plat_default_font_family();
}

static void create_text_font() {
    if (g_text_font.exists) return;
    std::string face = select_text_font_face();
    g_text_font_face = face;
    g_text_font.face = face;
    g_text_font.pixel_height = 16;
    g_text_font.weight = 400;
    g_text_font.exists = true;
    // The panel buttons and every editor control use the same face.
    plat_set_control_font(face, g_text_font.pixel_height, g_text_font.weight);
}

void startup_error_box(const char *text) {
    // Without a screen the platform writes the box to the error stream instead.
    plat_message_box(PLAT_NO_WINDOW, text, STARTUP_BOX_TITLE, PlatBoxButtons::Ok, PlatBoxIcon::Error);
}

static void script_status_forwarder(const char *text) {
    plat_script_note_status(text);
}

// "@GX,GY" of the script language: the screen centre of a grid cell under the current view.
static bool grid_cell_to_screen(int gx, int gy, int *screen_x, int *screen_y) {
    if (gx < 0 || gy < 0 || (uint32_t)gx >= g_grid.nx || (uint32_t)gy >= g_grid.ny) return false;
    if (g_main_hwnd != PLAT_NO_WINDOW) compute_viewport(g_main_hwnd);
    CellScreenRect r = grid_cell_screen_rect(gx, gy);
    *screen_x = r.cx;
    *screen_y = r.cy;
    // The marker centre of a cell can sit on the neighbour's pixel when cells are barely
    // more than a pixel wide; a script that points at a cell means that cell, so take the
    // nearest pixel that the mouse mapping reads back as it.
    for (int dy : {0, 1, -1})
        for (int dx : {0, 1, -1}) {
            int x = -1, y = -1;
            if (screen_to_grid(r.cx + dx, r.cy + dy, &x, &y) && x == gx && y == gy) {
                *screen_x = r.cx + dx;
                *screen_y = r.cy + dy;
                return true;
            }
        }
    return true;
}

static SceneRunState driver_run_state() {
    SceneRunState state;
    state.running = g_running;
    state.time_s = g_time_s;
    state.steps_per_frame = g_steps_per_frame;
    state.transmit_mode = g_qorva_transmit_mode;
    return state;
}

static std::string station_zone_name_shown(int station) {
    return station_zone_name_for_display(station);
}

static void node_tune_view(SceneNodeTuneView *out) {
    out->mode = g_node_tune_mode;
    out->selected = g_node_tune_selected;
    out->selected_capacity = g_node_tune_selected_capacity;
    out->selected_source_i = g_selected_source_i;
}

// The scene sits below the application: it reads the driver's clock, the assigned
// station zones and the node selection through these hooks.
static void connect_scene_to_application() {
    g_scene_run_state = driver_run_state;
    g_scene_station_zone_override = station_zone_override_id;
    g_scene_station_zone_name = station_zone_name_shown;
    g_scene_node_tune_view = node_tune_view;
}

int tsunami_gui_main(int argc, char **argv) {
    if (!plat_init(argc, argv)) return 1;
    g_status_listener = script_status_forwarder;
    report_link_attach_host();
    connect_scene_to_application();
    plat_set_grid_to_screen_callback(grid_cell_to_screen);

    // 1. Data file.
    const char *data_path = argc > 1 ? argv[1] : "tsunami_data.bin";
    if (!file_exists(data_path)) {
        // The text names the default file even when another path was given.
        startup_error_box(NO_DATA_FILE_TEXT);
        return 1;
    }

    // 2. Grid (fatal on any error inside).
    g_grid = load_grid_data(data_path);

    // 3. Coast overrides.
    startup_load_coast_override(data_path, plat_program_path().string());

    // 4. Virtual coastal stations from the observation catalogue.
    add_virtual_coastal_stations_from_catalogue();

    // 5. Simulation, sized by the final station count.
    g_sim = create_simulation(&g_grid);

    // 6. Pixel buffers (and their bitmap description).
    scene_alloc_pixel_buffers(&g_grid);

    // 7. Saved colour settings.
    if (auto_load_color_settings())
        set_status("Loaded saved color settings. Use Settings > Colors to edit or reset.");

    // 8-10. The window class travels with the window description below; the text font.
    create_text_font();

    // 11. Main window.
    PlatWindowSpec window_desc;
    window_desc.class_name = MAIN_WINDOW_CLASS;
    window_desc.title = MAIN_WINDOW_TITLE;
    window_desc.width = MAIN_WINDOW_WIDTH;
    window_desc.height = MAIN_WINDOW_HEIGHT;
    window_desc.resizable = true;
    // The window procedure draws each frame off-screen itself (key F switches it).
    window_desc.double_buffered_paint = false;
    PlatWindow window = plat_create_window(window_desc, wnd_proc);
    int exit_code = 1;
    if (window == PLAT_NO_WINDOW) {
        startup_error_box("CreateWindow failed.");
    } else {
        plat_show_window(window);
        plat_invalidate(window);
        // 12. Message loop until the main window is destroyed (its quit code is 0; a
        // script that cannot be run ends with 1).
        exit_code = plat_run_message_loop();
    }

    // Shutdown, reverse order of creation.
    g_text_font = TextFont{};
    g_text_font_face.clear();
    time_series_release_all();
    scene_free_pixel_buffers();
    source_list_free(&g_sources);
    free_simulation(&g_sim);
    free_grid_data(&g_grid);
    return exit_code;
}
