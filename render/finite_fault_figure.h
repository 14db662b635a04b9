/*
 * The finite-fault figure: a one-page 1700 x 980 RGB24 picture of the direct
 * finite-fault patches of the source list, "USGS-STYLE FINITE FAULT MODEL".
 *
 * A patch is every distinct (fault_id, patch_id) pair among the nodes with fault_id >= 1,
 * patch_id >= 1 and a slip above 0.0005 m, as the quick finite-fault placement writes
 * them; brush-painted nodes carry no ids and are not drawn. The page holds a map view
 * of the Gaussian-smoothed slip over shaded bathymetry and the coastline with the
 * epicentre cross, an interpolated fault-plane view (along strike across, down-dip
 * downwards), the slip colour bar and summary texts. Text is drawn by the platform's
 * text-into-image service in Liberation Sans (the metric twin of Arial), which needs no
 * display, so the desktop program and the batch runner write the same bytes.
 *
 * Inputs that live above the renderer (fault settings, the cell size per row, the
 * seismic moment) arrive in FiniteFaultFigureInput, filled by the caller.
 */
#pragma once

#include "core/grid.h"
#include "core/sources.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

constexpr int FINITE_FAULT_FIGURE_W = 1700;
constexpr int FINITE_FAULT_FIGURE_H = 980;
extern const char *const FINITE_FAULT_FIGURE_FONT;   // "Liberation Sans"

struct FiniteFaultFigureInput {
    const SourceList *sources = nullptr;
    const TsunamiGrid *grid = nullptr;
    float fallback_dip_deg = 15.0f;      // the fault dip clamped to 5..60
    float fallback_width_km = 20.0f;     // the fault width made valid
    float fallback_length_km = 40.0f;    // the patch length setting
    double moment_nm = 0.0;              // seismic moment of the source list
    float (*km_per_cell_at_y)(float y) = nullptr;   // east-west cell size at a (fractional) row
};

struct FiniteFaultPatch {
    int fault_id = 0, patch_id = 0;
    int node_count = 0;
    float sum_x = 0.0f, sum_y = 0.0f;
    float sum_slip = 0.0f;
    int min_delay_s = 0;
    float strike_deg = 0.0f, dip_deg = 0.0f, depth_km = 0.0f, width_km = 0.0f, length_km = 0.0f;
};

// The patches in order of their first node; *scale_top_m is the colour-scale top S
// (the largest counted |slip|, at least 0.01).
std::vector<FiniteFaultPatch> finite_fault_figure_patches(const FiniteFaultFigureInput &in, float *scale_top_m);

// Slip colour of value / scale_top: white at or below 0, #a50f15 at or above 1, linear
// between the stops 0, 0.15, 0.35, 0.55, 0.72, 0.88, 1. 0x00RRGGBB.
uint32_t finite_fault_usgs_slip_rgb(float value, float scale_top);

// Draws the page into rgb (FINITE_FAULT_FIGURE_W * H * 3 bytes). False when there is no
// patch (nothing drawn).
bool finite_fault_figure_draw(const FiniteFaultFigureInput &in, uint8_t *rgb);

// Draws and writes the PNG through a temporary file. 1 on success; 0 when there is no
// patch, memory runs out or the file cannot be written (then *error says why, and no
// file or an older file of that name stays).
int finite_fault_figure_write_png(const FiniteFaultFigureInput &in, const std::filesystem::path &path,
                                  std::string *error = nullptr);
