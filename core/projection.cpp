/*
 * Mercator geometry of the grid. See projection.h for the anchoring; the float form
 * keeps its operations in the order written so that every caller places a point on
 * the same cell to the last bit.
 */
#include "core/projection.h"

#include <cmath>

namespace {

constexpr double PROJECTION_PI = 3.14159265358979323846;
constexpr double PROJECTION_CELL_RAD = PROJECTION_CELL_KM_EQUATOR / PROJECTION_EARTH_RADIUS_KM;

}  // namespace

double projection_lat_deg_at_row(double y, uint32_t refine) {
    // Everything below works in standard rows: row 540 at refine 2 is row 270. refine must not be
    // 0.
    y /= (double)refine;
    double m = (y - PROJECTION_REF_ROW) * PROJECTION_CELL_KM_EQUATOR / PROJECTION_EARTH_RADIUS_KM +
               PROJECTION_REF_MERCATOR_Y;
    return (2.0 * std::atan(std::exp(m)) - PROJECTION_PI / 2.0) * 180.0 / PROJECTION_PI;
}

double projection_lon_deg_at_col(double x, uint32_t refine) {
    x /= (double)refine;
    return PROJECTION_REF_LON_DEG + (x - PROJECTION_REF_COL) * PROJECTION_CELL_RAD * 180.0 / PROJECTION_PI;
}

double projection_row_at_lat_deg(double lat_deg, uint32_t refine) {
    // Latitudes are not clamped here, unlike in projection_point_from_lat_lon; they must lie
    // strictly between -90 and 90 for the logarithm to have a positive argument.
    double m = std::log(std::tan(lat_deg * PROJECTION_PI / 180.0 * 0.5 + PROJECTION_PI / 4.0));
    return ((m - PROJECTION_REF_MERCATOR_Y) * PROJECTION_EARTH_RADIUS_KM / PROJECTION_CELL_KM_EQUATOR +
            PROJECTION_REF_ROW) *
           (double)refine;
}

double projection_col_at_lon_deg(double lon_deg, uint32_t refine) {
    // Longitudes are not wrapped: -170 and 190 name the same meridian but give columns 360 degrees
    // apart.
    return ((lon_deg - PROJECTION_REF_LON_DEG) * PROJECTION_PI / 180.0 / PROJECTION_CELL_RAD + PROJECTION_REF_COL) *
           (double)refine;
}

double projection_cell_km_at_row(double y, uint32_t refine) {
    // Mercator stretches lengths by 1 / cos(latitude), so a cell covers less ground away from the
    // equator: about 4.63 km at row 270, half that at refine 2.
    return PROJECTION_CELL_KM_EQUATOR * std::cos(projection_lat_deg_at_row(y, refine) * PROJECTION_PI / 180.0) /
           (double)refine;
}

float projection_cell_km_at_row_f(float y, uint32_t refine) {
    y = y / (float)refine;
    // These literals repeat the header's PROJECTION_ constants as floats; a change to the
    // anchoring has to be made in both places.
    float arg = (y - 270.0f) * 5.72096f / 6371.009f + 0.6724051f;
    double e = std::exp((double)arg);
    float lat = 2.0f * std::atan((float)e) - 1.5707964f;
    return 5.72096f * std::cos(lat) / (float)refine;
}

ProjectionPoint projection_point_from_lat_lon(float lat_deg, float lon_deg, uint32_t refine) {
    ProjectionPoint p;
    float dlon = lon_deg - 135.79684f;
    float rad = dlon * 3.1415927f;
    rad = rad / 180.0f;
    float fx = rad * 6371.009f;
    fx = fx / 5.72096f;
    p.fx = fx + 425.0f;

    float t;
    if (lat_deg > 84.0f) {
        // The tangent at latitude 84: 84 / 2 + 45 = 87 degrees, whose tangent is 19.08113.
        t = 19.08113f;
    } else {
        float lat = lat_deg < -84.0f ? -84.0f : lat_deg;
        float a = lat * 3.1415927f;
        a = a / 180.0f;
        a = a * 0.5f;
        a = a + 0.7853982f;
        t = std::tan(a);
    }
    float m = std::log(t) - 0.6724051f;
    float fy = m * 6371.009f;
    fy = fy / 5.72096f;
    p.fy = fy + 270.0f;
    // Refinement is applied last, so a factor of 1 leaves the standard grid's bits unchanged.
    p.fx = p.fx * (float)refine;
    p.fy = p.fy * (float)refine;
    return p;
}

bool projection_cell_from_lat_lon(float lat_deg, float lon_deg, uint32_t nx, uint32_t ny,
                                  int32_t *ix, int32_t *iy, int64_t *cell, uint32_t refine) {
    ProjectionPoint p = projection_point_from_lat_lon(lat_deg, lon_deg, refine);
    // Halves round up, so cell 0 takes -0.5 up to but not including 0.5.
    float rx = std::floor(p.fx + 0.5f);
    float ry = std::floor(p.fy + 0.5f);
    // Far-off or non-finite points would overflow the integer conversion.
    if (!(std::fabs(rx) < 1.0e9f) || !(std::fabs(ry) < 1.0e9f)) {
        if (ix) *ix = -1;
        if (iy) *iy = -1;
        if (cell) *cell = -1;
        return false;
    }
    int32_t cx = (int32_t)rx;
    int32_t cy = (int32_t)ry;
    // Column and row are reported even for a point outside the grid; only *cell becomes -1 then.
    if (ix) *ix = cx;
    if (iy) *iy = cy;
    bool inside = cx >= 0 && cy >= 0 && (uint32_t)cx < nx && (uint32_t)cy < ny;
    if (cell) *cell = inside ? (int64_t)cy * nx + cx : -1;
    return inside;
}
