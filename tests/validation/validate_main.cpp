/*
 * tsunami_validate OUT_DIR [--hours H]: runs the validation scenarios of
 * validation_cases.h with both wave speeds (decay and coastal absorption off, the
 * basin also with each of them on) and writes what scripts/validation_figures.py
 * draws: speed.csv, hump.csv, hump_crests.csv, slope.csv and basin.csv.
 */
#include "tests/validation/validation_cases.h"

#include "core/atomic_file.h"
#include "core/sim.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Reports a failed write on stderr and returns false, which main turns into exit code 1. The text
// is passed with its explicit size, and the message comes from the writer through error.
bool write_file(const std::filesystem::path &path, const std::string &text) {
    std::string error;
    if (!write_file_atomically(path, text.data(), text.size(), &error)) {
        fprintf(stderr, "tsunami_validate: %s\n", error.c_str());
        return false;
    }
    return true;
}

// The attribute lets the compiler check the arguments against the format string: the format is
// parameter 1 and the values start at parameter 2.
std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
// Formats one CSV row into a fixed buffer and returns it as a string. vsnprintf cuts the result at
// 511 characters, so a longer row would lose its closing newline and run into the next one; keep
// rows well below that.
std::string fmt(const char *f, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, f);
    vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

}  // namespace

int main(int argc, char **argv) {
    // A lone second argument is refused, since --hours needs its value. argv[2] is read only when
    // argc is 4, so the test order matters.
    if (argc < 2 || argc == 3 || (argc == 4 && strcmp(argv[2], "--hours") != 0) || argc > 4) {
        fprintf(stderr, "Usage: tsunami_validate OUT_DIR [--hours H]\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const double basin_hours = argc == 4 ? atof(argv[3]) : 12.0;
    std::error_code ec;
    // With an error code passed in, failure is reported through ec instead of a filesystem
    // exception, and a directory that already exists is no error.
    std::filesystem::create_directories(out, ec);
    if (ec) {
        fprintf(stderr, "tsunami_validate: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    // Each table loops over this array, so its order is also the row order by mode in the CSV
    // files.
    const int modes[] = {WAVE_SPEED_PHYSICAL, WAVE_SPEED_SPECIFIED};

    std::string speed = "mode,lat_deg,east_ratio,north_ratio,reference_ratio\n";
    for (int mode : modes)
        for (double lat : {25.0, 35.0, 45.0}) {
            const FlatSeaSpeed s = flat_sea_speed(lat, {mode, false, false});
            speed += fmt("%s,%.0f,%.5f,%.5f,%.5f\n", wave_speed_mode_name(mode), lat, s.east_ratio, s.north_ratio,
                         s.reference_ratio);
        }
    // Each table is written as soon as its scenarios finish, so a later failure leaves the earlier
    // files in place.
    if (!write_file(out / "speed.csv", speed)) return 1;
    fprintf(stderr, "speed.csv\n");

    std::string series = "mode,direction,target_km,t_s,model_m,reference_m\n";
    std::string crests =
        "mode,direction,target_km,distance_km,model_t_s,reference_t_s,model_m,reference_m\n";
    for (int mode : modes) {
        const HumpResult h = gaussian_hump({mode, false, false});
        for (const HumpProbe &p : h.probes) {
            // The model series sets the row count, so reference must hold at least as many
            // samples. Sample i is at i times dt_s, printed in whole seconds.
            for (size_t i = 0; i < p.model.size(); i++)
                series += fmt("%s,%s,%.0f,%.0f,%.6g,%.6g\n", wave_speed_mode_name(mode), p.direction.c_str(),
                              p.target_km, i * h.dt_s, p.model[i], p.reference[i]);
            crests += fmt("%s,%s,%.0f,%.2f,%.2f,%.2f,%.6f,%.6f\n", wave_speed_mode_name(mode), p.direction.c_str(),
                          p.target_km, p.distance_km, p.model_crest.time_s, p.reference_crest.time_s,
                          p.model_crest.height_m, p.reference_crest.height_m);
        }
    }
    // If hump.csv fails, the crest table is not attempted.
    if (!write_file(out / "hump.csv", series) || !write_file(out / "hump_crests.csv", crests)) return 1;
    fprintf(stderr, "hump.csv, hump_crests.csv\n");

    std::string slope = "mode,x_km,depth_m,model_m,reference_m,greens_law_m\n";
    for (int mode : modes) {
        const SlopeResult s = greens_law_slope({mode, false, false});
        for (const SlopeColumn &c : s.columns)
            slope += fmt("%s,%.2f,%.2f,%.6f,%.6f,%.6f\n", wave_speed_mode_name(mode), c.x_km, c.depth_m, c.model_m,
                         c.reference_m, c.greens_law_m);
    }
    if (!write_file(out / "slope.csv", slope)) return 1;
    fprintf(stderr, "slope.csv\n");

    std::string basin = "mode,height_decay,coastal_absorption,hours,volume_change,level_sum_change\n";
    // Two modes with decay and absorption each off or on give eight basin runs.
    for (int mode : modes)
        for (int decay = 0; decay <= 1; decay++)
            for (int absorb = 0; absorb <= 1; absorb++) {
                const BasinResult b = closed_basin({mode, decay != 0, absorb != 0}, basin_hours, 4);
                for (size_t i = 0; i < b.hours.size(); i++)
                    basin += fmt("%s,%s,%s,%.4f,%.8g,%.8g\n", wave_speed_mode_name(mode), decay ? "on" : "off",
                                 absorb ? "on" : "off", b.hours[i], b.volume_change[i], b.level_sum_change[i]);
            }
    if (!write_file(out / "basin.csv", basin)) return 1;
    fprintf(stderr, "basin.csv\n");
    return 0;
}
