/*
 * The forecast products; see products.h.
 */
#include "products/products.h"

#include "core/atomic_file.h"
#include "products/kml.h"
#include "products/rasters.h"

#include <cstdio>

namespace {

// Writes the set of forecast files for one simulation state into a directory. The zone table and
// station points go first, then the isochrones, the two GeoTIFFs, the overlay image and last the
// KML, which gathers results from the earlier steps. The first failing step ends the run with
// false, and files already written stay in place. Text files go through the atomic writer.
bool write_text(const std::filesystem::path &path, const std::string &text, std::string *error) {
    return write_file_atomically(path, text.data(), text.size(), error);
}

}  // namespace

std::string isochrones_geojson_text(const std::vector<Isochrone> &lines, const OriginTime &origin) {
    std::string text = "{\"type\":\"FeatureCollection\",\"features\":[";
    char number[48];
    for (size_t l = 0; l < lines.size(); l++) {
        const Isochrone &line = lines[l];
        text += l ? ",\n" : "\n";
        text += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
        for (size_t i = 0; i < line.points.size(); i++) {
            snprintf(number, sizeof number, "%s[%.5f,%.5f]", i ? "," : "", line.points[i].lon, line.points[i].lat);
            text += number;
        }
        // Times derive from the whole minute of the line, so minute 30 gives an arrival_s of 1800.
        text += "]},\"properties\":{\"minute\":" + std::to_string(line.minute) +
                ",\"arrival_s\":" + std::to_string(line.minute * 60);
        if (origin.set) text += ",\"arrival_utc\":" + json_string(origin_time_utc_text(origin, line.minute * 60.0));
        text += "}}";
    }
    return text + "\n]}\n";
}

bool write_forecast_products(const std::filesystem::path &dir, const TsunamiGrid *grid, const TsunamiSim *sim,
                             int time_s, const ProductOptions &options, std::string *error) {
    const std::vector<ZoneForecast> zones = forecast_zones(grid, sim, options.levels);
    if (!write_text(dir / "forecast.csv", forecast_csv_text(zones, options.origin), error)) return false;
    if (!write_text(dir / "forecast.geojson", forecast_geojson_text(grid, sim, options.levels, options.origin), error))
        return false;

    KmlContent kml;
    kml.title = options.title;
    // The lines are computed once into the KML content and serve both arrival.geojson and
    // forecast.kml, so the two files show the same isochrones.
    if (!arrival_isochrones(grid, sim, time_s, options.isochrone_min, &kml.isochrones, error)) return false;
    if (!write_text(dir / "arrival.geojson", isochrones_geojson_text(kml.isochrones, options.origin), error))
        return false;
    if (!write_max_height_geotiff(dir / "max_height.tif", grid, sim, error)) return false;
    if (!write_arrival_geotiff(dir / "arrival.tif", grid, sim, error)) return false;
    kml.overlay_href = "forecast_overlay.png";
    // This call also fills in overlay_box, which the KML text reads, so it has to run before
    // forecast_kml_text. The link holds just the file name, as both files lie in dir.
    if (!write_max_height_overlay_png(dir / kml.overlay_href, grid, sim, &kml.overlay_box, error)) return false;
    return write_text(dir / "forecast.kml", forecast_kml_text(grid, sim, options.levels, options.origin, kml), error);
}
