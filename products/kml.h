/*
 * forecast.kml for Google Earth and other KML 2.2 readers: the stations as placemarks
 * coloured by forecast level, the arrival isochrones as lines, and the maximum height
 * as a ground overlay (a PNG beside the file). Written with pugixml, so the file is
 * well-formed XML whatever the names hold, with elements in the order the KML 2.2
 * schema gives.
 */
#pragma once

#include "core/grid.h"
#include "core/origin_time.h"
#include "core/sim.h"
#include "products/forecast.h"
#include "products/rasters.h"

#include <string>
#include <vector>

struct KmlContent {
    std::string title;                  // the document's name
    std::vector<Isochrone> isochrones;
    std::string overlay_href;           // the ground overlay's image, relative to the file; empty: none
    OverlayBox overlay_box{};
};

std::string forecast_kml_text(const TsunamiGrid *grid, const TsunamiSim *sim, const ForecastLevels &levels,
                              const OriginTime &origin, const KmlContent &content);
