/*
 * Start-up, main loop and shutdown; see app/startup.h.
 *
 * The order of the start-up steps matters: the coast overrides change the masks the
 * observation stations are checked against, the simulation is sized by the final
 * station count, and the window comes last so that its first paint finds everything
 * it draws. Shutdown frees in the reverse order of creation.
 */
#include "app/startup.h"

#include "app/file_dialogs.h"
#include "app/main_window.h"
#include "app/quake_dialog.h"
#include "settings/color_settings.h"
#include "settings/settings_window.h"
#include "core/grid.h"
#include "core/sim.h"
#include "platform/status.h"
#include "core/run.h"
#include "program/run.h"
#include "driver/driver.h"
#include "driver/hosts.h"
#include "driver/presets.h"
#include "driver/startup.h"
#include "platform/platform.h"
#include "quickff/placement.h"
#include "render/scene.h"
#include "render/viewport.h"

#include <cstdio>
#include <cstring>

TextFont g_text_font;
OriginTime g_app_origin_time;
ForecastLevels g_app_forecast_levels;

static const char *const FALLBACK_FONT_FACE = "MS Shell Dlg 2";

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

namespace {

void script_status_forwarder(const char *text) {
    plat_script_note_status(text);
}

// "@GX,GY" of the script language: the screen centre of a grid cell under the current view.
bool grid_cell_to_screen(int gx, int gy, int *screen_x, int *screen_y) {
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

void warning_beep() {
    plat_beep(PlatBeep::Warning);
}

void error_beep() {
    plat_beep(PlatBeep::Error);
}

uint64_t platform_tick_ms() {
    return plat_tick_ms();
}

bool platform_counter(int64_t *counts) {
    *counts = plat_perf_counter();
    return true;
}

bool shift_key_down() {
    return plat_key_is_down(PLAT_VK_SHIFT);
}

bool platform_frequency(int64_t *per_second) {
    *per_second = plat_perf_frequency();
    return *per_second > 0;
}

}  // namespace

void app_install_hosts() {
    // The status line goes to the script's output, the beeps and clocks are the window
    // system's (a script's "clock" command moves them).
    ProgramServices services;
    services.status_changed = script_status_forwarder;
    services.warning_beep = warning_beep;
    services.error_beep = error_beep;
    services.tick_ms = platform_tick_ms;
    services.perf_counter = platform_counter;
    services.perf_frequency = platform_frequency;
    services.program_path = plat_program_path;
    services.shift_key_down = shift_key_down;
    driver_install_hosts(services);
    g_scene_host.quick_ff_preview = quick_ff_preview_fill;
    g_settings_host.save_station_csv_dialog = save_station_csv_dialog;
    g_settings_host.save_preset_dialog = save_preset_dialog;
    g_settings_host.load_preset_dialog = load_preset_dialog;
}

const char *const GUI_USAGE_TEXT =
    "Usage: tsunami_gui [DATA_FILE] [options]\n"
    "\n"
    "The desktop tsunami simulator: opens the grid file DATA_FILE (default tsunami_data.bin\n"
    "in the current directory, beside the program, or the installed default grid) in a\n"
    "window where sources are drawn or loaded and the model runs.\n"
    "\n"
    "Options:\n"
    "  --preset FILE          load a preset after start-up, as \"Load preset now\" does\n"
    "  --save-preset FILE     write the final sources and settings as a preset when the\n"
    "                         window has closed\n"
    "  --wave-speed specified|physical\n"
    "                         how fast long waves run (default physical: sqrt(g * depth)\n"
    "                         at every latitude)\n"
    "  --height-decay on|off  the decay of every step, about 4 % of a wave per hour\n"
    "                         (default on)\n"
    "  --coastal-absorption on|off\n"
    "                         coasts absorb part of each reflection (default on)\n"
    "  --gauges FILE          record the sea level at the points of a CSV (name, lat, lon)\n"
    "  --origin-time UTC      the moment model time 0 stands for, e.g. 2011-03-11T05:46:24Z\n"
    "  --levels A,W,M         forecast level thresholds in metres of the Ctrl+E export\n"
    "  --quake, --quakeml FILE, --fault FILE and their options\n"
    "                         an earthquake laid down after the preset, as tsunami_batch\n"
    "                         takes it (tsunami_batch --help lists them)\n"
    "  --save-sources FILE    write the earthquake's source cells as a sources CSV\n"
    "  --show-waves           start with the waves shown: transmit-only render off, wave\n"
    "                         opacity 60 %, live layer, and the map overlay (colour bar,\n"
    "                         model time, latitude and longitude under the cursor)\n"
    "  --script FILE          run FILE's commands on the offscreen platform, no window\n"
    "  --help                 show this text\n"
    "\n"
    "Each option that takes a value also takes the form --name=VALUE.\n"
    "Exit codes: 0 closed normally, 1 a start-up error, 2 bad command line.\n";

const char *wave_speed_status_text(int mode) {
    return mode == WAVE_SPEED_PHYSICAL ? "Physical wave speed: sqrt(g*depth) at every latitude."
                                       : "Specified wave speed: depth/18000 coupling, fast south of 45 N.";
}

bool parse_gui_arguments(int argc, const char *const *argv, GuiArguments *args, std::string *error) {
    *args = GuiArguments{};
    // The data file is the first argument that is not the wave speed option or its value.
    bool have_data_file = false;
    std::vector<std::string> quake_given;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        const char *speed = nullptr;
        // --preset FILE and --save-preset FILE (or =FILE).
        std::string *file = nullptr;
        const char *file_option = nullptr;
        std::string origin_text, levels_text;
        for (auto [name, target] : {std::pair{"--preset", &args->preset}, std::pair{"--save-preset", &args->save_preset},
                                    std::pair{"--gauges", &args->gauges}, std::pair{"--origin-time", &origin_text},
                                    std::pair{"--levels", &levels_text}}) {
            size_t n = strlen(name);
            if (strncmp(a, name, n) == 0 && (a[n] == '\0' || a[n] == '=')) {
                file_option = name;
                file = target;
            }
        }
        if (file) {
            size_t n = strlen(file_option);
            if (a[n] == '=')
                *file = a + n + 1;
            else if (i + 1 < argc)
                *file = argv[++i];
            if (file == &levels_text) {
                std::string why;
                if (!forecast_levels_parse(levels_text, &args->levels, &why)) {
                    *error = "--levels: " + why + ".";
                    return false;
                }
                continue;
            }
            if (file == &origin_text) {
                std::string why;
                if (!origin_time_parse(origin_text, &args->origin, &why)) {
                    *error = "--origin-time: " + why + ".";
                    return false;
                }
                continue;
            }
            if (file->empty()) {
                *error = std::string(file_option) + " needs a file name.";
                return false;
            }
            continue;
        }
        if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
            args->help = true;
            continue;
        }
        if (strcmp(a, "--show-waves") == 0) {
            args->show_waves = true;
            continue;
        }
        // --height-decay and --coastal-absorption: on or off.
        int *switch_target = nullptr;
        const char *switch_option = nullptr;
        for (auto [name, target] : {std::pair{"--height-decay", &args->height_decay},
                                    std::pair{"--coastal-absorption", &args->coastal_absorption}}) {
            size_t n = strlen(name);
            if (strncmp(a, name, n) == 0 && (a[n] == '\0' || a[n] == '=')) {
                switch_option = name;
                switch_target = target;
            }
        }
        if (switch_target) {
            size_t n = strlen(switch_option);
            const char *value = a[n] == '=' ? a + n + 1 : (i + 1 < argc ? argv[++i] : nullptr);
            if (value && (strcmp(value, "on") == 0 || strcmp(value, "off") == 0)) {
                *switch_target = strcmp(value, "on") == 0;
                continue;
            }
            *error = std::string(switch_option) + (value ? std::string(" takes on or off, not \"") + value + "\"."
                                                         : std::string(" needs a value: on or off."));
            return false;
        }
        // The earthquake options, shared with tsunami_batch.
        {
            const char *eq = strchr(a, '=');
            const std::string name = eq ? std::string(a, eq - a) : std::string(a);
            if (quake_option_is_flag(name)) {
                if (eq) {
                    *error = name + " takes no value.";
                    return false;
                }
                quake_apply_option(name, nullptr, &args->quake, error);
                quake_given.push_back(name);
                continue;
            }
            if (quake_option_takes_value(name) || name == "--save-sources") {
                const char *value = eq ? eq + 1 : (i + 1 < argc ? argv[++i] : nullptr);
                if (!value || !*value) {
                    *error = name + " needs a value.";
                    return false;
                }
                if (name == "--save-sources") {
                    args->save_sources = value;
                } else if (!quake_apply_option(name, value, &args->quake, error)) {
                    *error += ".";
                    return false;
                }
                quake_given.push_back(name);
                continue;
            }
        }
        if (strcmp(a, "--wave-speed") == 0) {
            if (i + 1 >= argc) {
                *error = "--wave-speed needs a value: specified or physical.";
                return false;
            }
            speed = argv[++i];
        } else if (strncmp(a, "--wave-speed=", 13) == 0) {
            speed = a + 13;
        } else if (a[0] == '-' && a[1] != '\0') {
            *error = std::string("unknown option ") + a + ".";
            return false;
        } else if (!have_data_file) {
            args->data_path = a;
            args->data_path_given = true;
            have_data_file = true;
            continue;
        } else {
            continue;   // later arguments were never looked at; they still are not
        }
        if (!wave_speed_mode_from_name(speed, &args->wave_speed_mode)) {
            *error = std::string("--wave-speed takes specified or physical, not \"") + speed + "\".";
            return false;
        }
    }
    if (!quake_check_options(args->quake, quake_given, error)) {
        *error += ".";
        return false;
    }
    return true;
}

namespace {

// An earthquake named on the command line: laid down as the Earthquake dialog lays
// one, its cells saved when asked; a QuakeML origin dates the run unless
// --origin-time was given. False with the reason in *error.
bool lay_command_line_quake(GuiArguments *args, std::string *error) {
    if (args->quake.input == QuakeInput::None) return true;
    QuakeSource source;
    if (!quake_build_source(g_grid, args->quake, &source, error)) return false;
    if (!args->save_sources.empty() && !quake_write_sources_csv(args->save_sources, source.deformation.cells, error))
        return false;
    if (!args->origin.set && !source.origin_time.empty()) {
        std::string why;
        if (!origin_time_parse(source.origin_time, &args->origin, &why)) {
            *error = args->quake.value + ": origin time \"" + source.origin_time + "\": " + why;
            return false;
        }
    }
    driver_add_source_cells(source.deformation.cells, quake_status_text(source));
    return true;
}

}  // namespace

int tsunami_gui_main(int argc, char **argv) {
    if (!plat_init(argc, argv)) return 1;
    GuiArguments args;
    std::string arg_error;
    if (!parse_gui_arguments(argc, argv, &args, &arg_error)) {
        startup_error_box((arg_error + " Run tsunami_gui --help for the options.").c_str());
        return 2;
    }
    if (args.help) {
        fputs(GUI_USAGE_TEXT, stdout);
        return 0;
    }
    app_install_hosts();
    plat_set_grid_to_screen_callback(grid_cell_to_screen);
    plat_register_script_window_name("quake", QUAKE_DIALOG_CLASS);

    // 1. Data file: the one named, else the first place of the default grid that has it.
    std::vector<std::filesystem::path> tried;
    if (!args.data_path_given) args.data_path = default_grid_file(plat_program_path(), &tried).string();
    const char *data_path = args.data_path.c_str();
    if (!file_exists(data_path)) {
        // The text names the default file; the path given on the command line, or the
        // places the default grid was looked for, follow it.
        std::string text = NO_DATA_FILE_TEXT;
        if (args.data_path_given) {
            text += "\n\n" + args.data_path + ": " + strerror(errno);
        } else {
            text += "\n\nTried:";
            for (const std::filesystem::path &p : tried) text += " " + std::filesystem::absolute(p).lexically_normal().string();
        }
        startup_error_box(text.c_str());
        return 1;
    }

    // 2-5. Grid, coast overrides, virtual coastal stations from the observation
    // catalogue, simulation sized by the final station count. A grid the loader refuses
    // (or a simulation that does not fit in memory) ends the program: a box that names
    // the file, the "Error: ..." line on the error stream, exit code 1.
    StartupOptions startup;
    startup.data_path = data_path;
    startup.program_path = plat_program_path();
    startup.wave_speed_mode = args.wave_speed_mode;
    // Before the simulation is created: its step tables hold the decay.
    if (args.height_decay >= 0) set_height_decay_enabled(&g_sim.settings, args.height_decay);
    if (args.coastal_absorption >= 0)
        set_coastal_reflection_absorption(&g_sim.settings, args.coastal_absorption,
                                          coastal_reflection_absorption_energy_loss(&g_sim.settings));
    std::string start_error;
    if (!driver_start(startup, &start_error)) {
        startup_error_box((args.data_path + ": " + start_error).c_str());
        fprintf(stderr, "Error: %s\n", start_error.c_str());
        fflush(stderr);
        return 1;
    }

    // 6. Pixel buffers (and their bitmap description).
    scene_alloc_pixel_buffers(&g_grid);

    // 7. Saved colour settings.
    std::string color_error;
    if (auto_load_color_settings(&color_error))
        set_status("Loaded saved color settings. Use Settings > Colors to edit or reset.");
    else if (!color_error.empty())
        fprintf(stderr, "Tsunami GUI: %s (the built-in colours are used)\n", color_error.c_str());

    // The wave speed in use, ahead of whatever start-up said.
    {
        char before[STATUS_CAPACITY];
        snprintf(before, sizeof before, "%s", g_status);
        set_status("%s %s", wave_speed_status_text(wave_speed_mode(&g_sim.settings)), before);
    }

    // --show-waves: what a new user would otherwise set by hand (Ctrl+R, 8 a dozen
    // times), so that a wave shows as soon as the model runs.
    if (args.show_waves) {
        g_qorva_transmit_mode = 0;
        set_wave_overlay_alpha(0.6f);
        g_wave_layer_mode = 0;
        g_show_map_overlay = 1;
    }

    // A preset named on the command line, loaded as "Load preset now" does.
    if (!args.preset.empty()) {
        PresetLoadReport report;
        if (!driver_load_preset(args.preset, &report))
            fprintf(stderr, "Tsunami GUI: %s (%s)\n", g_status, report.error.c_str());
    }

    // An earthquake named on the command line: a refused one ends the program, as the
    // gauges below do.
    {
        std::string error;
        if (!lay_command_line_quake(&args, &error)) {
            startup_error_box(error.c_str());
            scene_free_pixel_buffers();
            driver_stop();
            return 1;
        }
    }

    // Gauges named on the command line: a refused file ends the program, since a run
    // without the gauges asked for would look complete.
    if (!args.gauges.empty()) {
        std::string error;
        if (!driver_load_gauges(&g_run, args.gauges, &error)) {
            startup_error_box(error.c_str());
            scene_free_pixel_buffers();
            driver_stop();
            return 1;
        }
    }
    g_app_origin_time = args.origin;
    g_app_forecast_levels = args.levels;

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

    // The final sources and settings, when asked for on the command line.
    if (!args.save_preset.empty()) {
        std::string error;
        if (!driver_save_preset(args.save_preset, &error)) {
            fprintf(stderr, "Tsunami GUI: %s (%s)\n", g_status, error.c_str());
            exit_code = 1;
        }
    }

    // Shutdown, reverse order of creation.
    g_text_font = TextFont{};
    g_text_font_face.clear();
    scene_free_pixel_buffers();
    driver_stop();
    return exit_code;
}
