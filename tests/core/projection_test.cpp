// Grid geometry: the inverse (row/column to degrees) against the forward float mapping,
// and the landmarks that the rest of the program relies on.
#include "core/projection.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Projection, ReferenceRowAndColumn) {
    EXPECT_NEAR(projection_lat_deg_at_row(270.0), 35.91, 0.01);
    EXPECT_DOUBLE_EQ(projection_lon_deg_at_col(425.0), 135.79684);
    EXPECT_NEAR(projection_cell_km_at_row(270.0), 4.63344, 5e-5);
    // Map top named in the information panel, and the default grid's extent.
    EXPECT_NEAR(projection_lat_deg_at_row(539.0), 46.29, 0.02);
    EXPECT_NEAR(projection_lat_deg_at_row(0.0), 23.9, 0.1);
    EXPECT_NEAR(projection_lon_deg_at_col(0.0), 113.9, 0.1);
    EXPECT_NEAR(projection_lon_deg_at_col(849.0), 157.7, 0.1);
}

TEST(Projection, InverseAndForwardAgreeToAFractionOfACell) {
    for (double y = -50.0; y <= 1200.0; y += 37.25)
        for (double x = -30.0; x <= 2000.0; x += 53.5) {
            double lat = projection_lat_deg_at_row(y);
            double lon = projection_lon_deg_at_col(x);
            ProjectionPoint p = projection_point_from_lat_lon((float)lat, (float)lon);
            EXPECT_NEAR(p.fx, x, 0.01) << x << "," << y;
            EXPECT_NEAR(p.fy, y, 0.01) << x << "," << y;
            EXPECT_NEAR(projection_row_at_lat_deg(lat), y, 1e-9);
            EXPECT_NEAR(projection_col_at_lon_deg(lon), x, 1e-9);
        }
}

TEST(Projection, CellsOfKnownPlaces) {
    struct Case {
        float lat, lon;
        int32_t x, y;
    };
    // The eastern mouth of the Kanmon Strait (the cell the wave step damps), Niijima
    // of the Izu islands, and the reference point itself.
    const Case cases[] = {{34.0f, 131.0f, 332, 225}, {34.377f, 139.257f, 492, 233}, {35.91f, 135.79684f, 425, 270}};
    for (const Case &c : cases) {
        int32_t ix, iy;
        int64_t cell;
        ASSERT_TRUE(projection_cell_from_lat_lon(c.lat, c.lon, 850, 540, &ix, &iy, &cell));
        EXPECT_EQ(ix, c.x);
        EXPECT_EQ(iy, c.y);
        EXPECT_EQ(cell, (int64_t)c.y * 850 + c.x);
    }
}

TEST(Projection, OutsideAndPolarPoints) {
    int32_t ix, iy;
    int64_t cell;
    EXPECT_FALSE(projection_cell_from_lat_lon(20.0f, 135.0f, 850, 540, &ix, &iy, &cell));
    EXPECT_EQ(cell, -1);
    EXPECT_FALSE(projection_cell_from_lat_lon(NAN, 135.0f, 850, 540, &ix, &iy, &cell));
    // A smaller grid keeps the anchoring: it is the south-western part of the default.
    EXPECT_TRUE(projection_cell_from_lat_lon(34.0f, 131.0f, 400, 300, &ix, &iy, &cell));
    EXPECT_EQ(ix, 332);
    EXPECT_EQ(projection_point_from_lat_lon(89.0f, 135.0f).fy, projection_point_from_lat_lon(85.0f, 135.0f).fy);
    EXPECT_EQ(projection_point_from_lat_lon(-89.0f, 135.0f).fy, projection_point_from_lat_lon(-84.0f, 135.0f).fy);
}

// The float cell size that the source builders use follows the double form to float
// precision over the whole grid and beyond it.
TEST(Projection, FloatCellSizeFollowsTheDoubleForm) {
    for (float y = -200.0f; y <= 1400.0f; y += 12.5f)
        EXPECT_NEAR(projection_cell_km_at_row_f(y), projection_cell_km_at_row(y), 2e-6 * 5.72096) << y;
    EXPECT_EQ(projection_cell_km_at_row_f(270.0f), 4.63344f) << "the reference row's calibrated scale";
}

// A grid refined R times puts its cell (R x, R y) where the standard cell (x, y) lies,
// with cells R times smaller, in both precisions; R = 1 is the standard grid itself.
TEST(Projection, RefinedGridSharesTheStandardCellCentres) {
    for (uint32_t r : {1u, 2u, 3u, 8u}) {
        SCOPED_TRACE("refine " + std::to_string(r));
        for (double y : {0.0, 125.5, 270.0, 539.0}) {
            EXPECT_EQ(projection_lat_deg_at_row(y * r, r), projection_lat_deg_at_row(y));
            EXPECT_NEAR(projection_row_at_lat_deg(projection_lat_deg_at_row(y), r), y * r, 1e-9 * r);
            EXPECT_NEAR(projection_cell_km_at_row(y * r, r) * r, projection_cell_km_at_row(y), 1e-12);
            EXPECT_NEAR(projection_cell_km_at_row_f((float)(y * r), r) * (float)r, projection_cell_km_at_row_f((float)y),
                        1e-5f);
        }
        for (double x : {0.0, 425.0, 849.0}) {
            EXPECT_EQ(projection_lon_deg_at_col(x * r, r), projection_lon_deg_at_col(x));
            EXPECT_NEAR(projection_col_at_lon_deg(projection_lon_deg_at_col(x), r), x * r, 1e-9 * r);
        }
        const ProjectionPoint p = projection_point_from_lat_lon(38.711f, 148.694f, r);
        const ProjectionPoint q = projection_point_from_lat_lon(38.711f, 148.694f);
        EXPECT_EQ(p.fx, q.fx * (float)r);
        EXPECT_EQ(p.fy, q.fy * (float)r);
        int32_t ix, iy;
        int64_t cell;
        ASSERT_TRUE(projection_cell_from_lat_lon(38.711f, 148.694f, 849 * r + 1, 539 * r + 1, &ix, &iy, &cell, r));
        EXPECT_EQ(ix, (int32_t)std::floor(q.fx * (float)r + 0.5f));
        EXPECT_EQ(cell, (int64_t)iy * (849 * r + 1) + ix);
    }
}
