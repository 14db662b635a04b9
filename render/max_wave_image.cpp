/*
 * Max-wave image and its export; see render/max_wave_image.h.
 */
#include "render/max_wave_image.h"

#include "core/grid.h"
#include "core/sim.h"
#include "program/run.h"
#include "platform/status.h"
#include "render/colors.h"
#include "render/png.h"
#include "render/scene.h"
#include "render/viewport.h"

// Turns the running maximum of a simulation into an RGB picture and saves it as PNG. One pixel
// loop does all the drawing and takes its display choices from a look argument; the wrappers
// differ in whether that look comes from the current display globals or from fixed defaults, and
// in which grid and simulation they pass. An empty pixel vector means there is nothing to draw,
// and the writers turn it into false before any file is touched.
static constexpr uint32_t IMAGE_LAND_RGB = 0x24242a;
static constexpr uint32_t IMAGE_EAST_OPEN_RGB = 0x08101c;
static constexpr uint32_t IMAGE_QUIET_SEA_RGB = 0x05142d;

MaxWaveImageLook max_wave_image_current_look() {
    MaxWaveImageLook look;
    look.flip_x = g_display_flip_x != 0;
    look.flip_y = g_display_flip_y != 0;
    look.invert_landsea = g_invert_landsea_display != 0;
    look.contours = g_wave_layer_mode == 2;
    look.scale = wave_color_scale_current();
    return look;
}

std::vector<uint8_t> max_wave_image_rgb24(const TsunamiGrid *grid, const TsunamiSim *sim,
                                          const MaxWaveImageLook &look) {
    const TsunamiGrid &g = *grid;
    std::vector<uint8_t> rgb;
    if (g.nx == 0 || g.ny == 0 || !g.land) return rgb;
    const int nx = (int)g.nx, ny = (int)g.ny;
    rgb.resize((size_t)nx * ny * 3);
    // Cell indices come from the grid, so a simulation of another size would be read at wrong or
    // out-of-range places; its maxima are left out instead.
    const bool sim_ok = sim->nx == g.nx && sim->ny == g.ny;
    // Skips the first nx floats, so a plain grid index fits: with nx = 100, cell (2, 0) reads
    // sim->max[102].
    const float *max = sim_ok && sim->max ? sim->max + nx : nullptr;

    uint8_t *out = rgb.data();
    for (int py = 0; py < ny; py++) {
        // Output runs top row first; with ny = 4 and flip_y set, py = 0 reads grid row 3.
        int y = look.flip_y ? ny - 1 - py : py;
        for (int px = 0; px < nx; px++) {
            int x = look.flip_x ? nx - 1 - px : px;
            uint64_t cell = (uint64_t)y * nx + x;
            uint32_t c;
            // With inversion on, cells whose land flag is 0 take the land colour and flagged cells
            // go on to the sea branches.
            if ((g.land[cell] != 0) != look.invert_landsea) {   // land on screen
                c = IMAGE_LAND_RGB;
            } else if (g.east_open && g.east_open[cell]) {
                c = IMAGE_EAST_OPEN_RGB;
            } else {
                // Maxima below 0.002, and NaN, fail the comparison and get the quiet colour.
                c = max && max[cell] >= 0.002f ? wave_color_eval(look.scale, max[cell]) : IMAGE_QUIET_SEA_RGB;
                // Blended last, so contours also cross quiet sea; x and y are grid coordinates,
                // already unflipped.
                if (look.contours) c = arrival_contour_blend(c, arrival_contour_for_cell(grid, sim, x, y, look.invert_landsea));
            }
            *out++ = (uint8_t)(c >> 16);
            *out++ = (uint8_t)(c >> 8);
            *out++ = (uint8_t)c;
        }
    }
    return rgb;
}

std::vector<uint8_t> max_wave_image_rgb24() {
    return max_wave_image_rgb24(&g_grid, &g_sim, max_wave_image_current_look());
}

bool write_max_wave_png(const std::string &path, std::string *error) {
    std::vector<uint8_t> rgb = max_wave_image_rgb24();
    if (rgb.empty()) return false;
    return png_write_rgb24_file_atomically(path, g_grid.nx, g_grid.ny, rgb.data(), error);
}

bool write_max_wave_png_default_display(const std::string &path, const TsunamiGrid *grid, const TsunamiSim *sim,
                                        std::string *error) {
    std::vector<uint8_t> rgb = max_wave_image_rgb24(grid, sim, MaxWaveImageLook{});
    if (rgb.empty()) return false;
    return png_write_rgb24_file_atomically(path, grid->nx, grid->ny, rgb.data(), error);
}

bool write_max_wave_png_default_display(const std::string &path, std::string *error) {
    return write_max_wave_png_default_display(path, &g_grid, &g_sim, error);
}

bool save_max_wave_png_file(const std::string &path) {
    if (write_max_wave_png(path)) {
        // Same test as look.contours, so the message matches what was drawn.
        set_status("Saved %s PNG: %s", g_wave_layer_mode == 2 ? "max-wave + arrival-contour" : "max-wave",
                   path.c_str());
        return true;
    }
    set_status("Failed to save max-wave PNG.");
    return false;
}
