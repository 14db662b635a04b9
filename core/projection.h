/*
 * The grid's Mercator geometry: which latitude a row lies at and which longitude a
 * column lies at, and the forward mapping from latitude/longitude to a cell.
 *
 * The raster is anchored, not sized: row 270 is the reference row (about 35.91 N),
 * column 425 lies at 135.79684 E, and every cell is 5.72096 km wide at the equator
 * on a sphere of radius 6371.009 km. A grid of any nx by ny keeps this anchoring, so
 * the default 850 x 540 grid is centred on the anchor and a smaller grid is the south-
 * western part of it. Cell centres lie at whole row and column numbers.
 *
 * The inverse form (row/column to degrees) is double precision; it serves the grid
 * builder. The forward form is evaluated in 32-bit floats in a fixed order, because
 * the observation-point mapping and the reports place points with exactly that rule;
 * so is the cell size the source builders and editors measure kilometres with.
 *
 * A grid may be refined: R cells per standard cell along each axis (tsunami_grid
 * --refine), its cell (R x, R y) centred where the standard grid's cell (x, y) is. Every
 * function takes the grid's refinement as its last argument (1, the standard grid, when
 * left out); a refined grid's row y is the standard row y / R, and its cells are R times
 * smaller. With R = 1 every function gives the standard grid's bits.
 */
#pragma once

#include <cstdint>

constexpr double PROJECTION_REF_ROW = 270.0;
constexpr double PROJECTION_REF_COL = 425.0;
constexpr double PROJECTION_REF_LON_DEG = 135.79684;
constexpr double PROJECTION_REF_MERCATOR_Y = 0.6724051;  // ln tan(pi/4 + lat/2) at row 270
constexpr double PROJECTION_CELL_KM_EQUATOR = 5.72096;
constexpr double PROJECTION_EARTH_RADIUS_KM = 6371.009;

constexpr uint32_t PROJECTION_DEFAULT_NX = 850;
constexpr uint32_t PROJECTION_DEFAULT_NY = 540;

constexpr uint32_t PROJECTION_MAX_REFINE = 8;   // cells per standard cell, at most

// Latitude in degrees north of row y (fractional rows allowed; y = r is the centre of row r).
double projection_lat_deg_at_row(double y, uint32_t refine = 1);
// Longitude in degrees east of column x (fractional columns allowed).
double projection_lon_deg_at_col(double x, uint32_t refine = 1);
// Inverse of the two above, in double precision.
double projection_row_at_lat_deg(double lat_deg, uint32_t refine = 1);
double projection_col_at_lon_deg(double lon_deg, uint32_t refine = 1);
// East-west (and, Mercator being conformal, north-south) size of a cell in km at row y.
double projection_cell_km_at_row(double y, uint32_t refine = 1);
// The same in 32-bit floats, one operation at a time (only the exponential of the
// Mercator ordinate is taken in double): 5.72096 * cos(latitude of row y).
float projection_cell_km_at_row_f(float y, uint32_t refine = 1);

// Forward mapping in 32-bit floats: unrounded column and row of a point. Latitudes
// above 84 use the tangent at 84, latitudes below -84 are clamped to -84.
struct ProjectionPoint {
    float fx;
    float fy;
};
ProjectionPoint projection_point_from_lat_lon(float lat_deg, float lon_deg, uint32_t refine = 1);

// Rounded cell of a point: column floor(fx + 0.5), row floor(fy + 0.5).
// Returns true and the grid index when the cell lies inside an nx by ny grid.
bool projection_cell_from_lat_lon(float lat_deg, float lon_deg, uint32_t nx, uint32_t ny,
                                  int32_t *ix, int32_t *iy, int64_t *cell, uint32_t refine = 1);
