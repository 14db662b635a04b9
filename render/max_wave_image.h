/*
 * The max-wave image: one pixel per grid cell showing the largest positive wave each
 * sea cell has seen, in screen orientation, written as a PNG.
 *
 * The image uses the wave colour scale and, in the arrival-contour layer mode, the
 * same contour lightening as the screen; it ignores the overlay opacity, the
 * bathymetry shading, the coast colours and every marker, so it shows the result and
 * not the display settings of the moment.
 */
#pragma once

#include "render/colors.h"

#include <cstdint>
#include <string>
#include <vector>

struct TsunamiGrid;
struct TsunamiSim;

// How the image is drawn. The member initialisers are the program's start-up display:
// north up (rows flipped), land as land, no contours, the built-in colour scale at
// coefficient 1.
struct MaxWaveImageLook {
    bool flip_x = false;
    bool flip_y = true;
    bool invert_landsea = false;
    bool contours = false;   // arrival contours over the colours (the third wave layer)
    WaveColorScale scale;
};
// The display settings of the moment.
MaxWaveImageLook max_wave_image_current_look();

// RGB24 pixels (nx * ny * 3 bytes, top row first) of sim's maximum wave over grid.
// Empty without a grid; a simulation of another size shows no wave.
std::vector<uint8_t> max_wave_image_rgb24(const TsunamiGrid *grid, const TsunamiSim *sim,
                                          const MaxWaveImageLook &look);
// The same of the program's run under the current flips, land/sea inversion, colour
// scale and layer mode.
std::vector<uint8_t> max_wave_image_rgb24();

// Builds the image and writes it to path; true when the whole file was written.
// Written through a temporary file; *error (when given) says why it failed.
bool write_max_wave_png(const std::string &path, std::string *error = nullptr);

// The image of a run with the program's start-up display state (flips, inversion, layer
// mode, wave coefficient and built-in colour scale), whatever the display settings are
// now. The batch runner writes its max_wave.png with this; it reads only its arguments.
bool write_max_wave_png_default_display(const std::string &path, const TsunamiGrid *grid, const TsunamiSim *sim,
                                        std::string *error = nullptr);
// The same of the program's run.
bool write_max_wave_png_default_display(const std::string &path, std::string *error = nullptr);

// The O key's work once a file name was chosen: writes the image and reports the
// outcome in the status line.
bool save_max_wave_png_file(const std::string &path);
