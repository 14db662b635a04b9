/*
 * Max-wave image and its export; see render/max_wave_image.h.
 */
#include "render/max_wave_image.h"

#include "core/grid.h"
#include "core/sim.h"
#include "core/status.h"
#include "render/colors.h"
#include "render/png.h"
#include "render/scene.h"
#include "render/viewport.h"

// Turns the simulation's peak wave heights into an RGB24 picture and saves it as a PNG. The
// builder reads the grid, simulation and display globals directly, so its result depends on their
// values during the call. The plain writer encodes that buffer and treats an empty one as failure.
// The default-display writer swaps the display globals, runs the plain writer and puts them back,
// so other code must not change them meanwhile.
static constexpr uint32_t IMAGE_LAND_RGB = 0x24242a;
static constexpr uint32_t IMAGE_EAST_OPEN_RGB = 0x08101c;
static constexpr uint32_t IMAGE_QUIET_SEA_RGB = 0x05142d;

std::vector<uint8_t> max_wave_image_rgb24() {
    const TsunamiGrid &g = g_grid;
    std::vector<uint8_t> rgb;
    if (g.nx == 0 || g.ny == 0 || !g.land) return rgb;
    const int nx = (int)g.nx, ny = (int)g.ny;
    rgb.resize((size_t)nx * ny * 3);
    // With a simulation of another size the land and sea are still drawn, but without wave
    // heights, since cell indices would not match.
    const bool sim_ok = g_sim.nx == g.nx && g_sim.ny == g.ny;
    // Skips the first nx floats of the buffer, so that max[cell] takes the same index as the grid
    // arrays.
    const float *max = sim_ok && g_sim.max ? g_sim.max + nx : nullptr;
    const bool contours = g_wave_layer_mode == 2;

    uint8_t *out = rgb.data();
    for (int py = 0; py < ny; py++) {
        // Output row to grid row: with ny = 100 and the flip on, py = 0 reads y = 99.
        int y = g_display_flip_y ? ny - 1 - py : py;
        for (int px = 0; px < nx; px++) {
            int x = g_display_flip_x ? nx - 1 - px : px;
            uint64_t cell = (uint64_t)y * nx + x;
            uint32_t c;
            if (!scene_cell_is_sea_like(&g, cell)) {
                c = IMAGE_LAND_RGB;
            } else if (g.east_open && g.east_open[cell]) {
                c = IMAGE_EAST_OPEN_RGB;
            } else {
                // Null max and peaks under 0.002 both give the quiet-sea colour, which contours
                // can still lighten.
                c = max && max[cell] >= 0.002f ? tsunami_wave_color_log(max[cell]) : IMAGE_QUIET_SEA_RGB;
                if (contours) c = arrival_contour_blend(c, arrival_contour_for_grid_cell(x, y));
            }
            *out++ = (uint8_t)(c >> 16);
            *out++ = (uint8_t)(c >> 8);
            *out++ = (uint8_t)c;
        }
    }
    return rgb;
}

bool write_max_wave_png(const std::string &path, std::string *error) {
    std::vector<uint8_t> rgb = max_wave_image_rgb24();
    if (rgb.empty()) return false;
    return png_write_rgb24_file_atomically(path, g_grid.nx, g_grid.ny, rgb.data(), error);
}

bool write_max_wave_png_default_display(const std::string &path, std::string *error) {
    const int flip_x = g_display_flip_x, flip_y = g_display_flip_y;
    const int invert = g_invert_landsea_display, mode = g_wave_layer_mode;
    const float coeff = g_wave_display_coeff;
    const int custom = g_cell_color_custom_enabled;
    g_display_flip_x = 0;
    g_display_flip_y = 1;
    g_invert_landsea_display = 0;
    g_wave_layer_mode = 0;
    g_wave_display_coeff = 1.0f;
    g_cell_color_custom_enabled = 0;
    // The result is held so that the globals are restored on failure too.
    bool ok = write_max_wave_png(path, error);
    g_display_flip_x = flip_x;
    g_display_flip_y = flip_y;
    g_invert_landsea_display = invert;
    g_wave_layer_mode = mode;
    g_wave_display_coeff = coeff;
    g_cell_color_custom_enabled = custom;
    return ok;
}

bool save_max_wave_png_file(const std::string &path) {
    if (write_max_wave_png(path)) {
        set_status("Saved %s PNG: %s", g_wave_layer_mode == 2 ? "max-wave + arrival-contour" : "max-wave",
                   path.c_str());
        return true;
    }
    set_status("Failed to save max-wave PNG.");
    return false;
}
