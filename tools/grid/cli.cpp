/*
 * Command line of tsunami_grid. Exit codes: 0 done, 1 an input could not be used
 * (unreadable file, unknown variable, raster not covering the grid, write failure),
 * 2 the command line itself is wrong.
 */
#include "tools/grid/gridtool.h"

#include "core/projection.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Printed whole by --help. The ranges and defaults in it are typed by hand, so a change to a check
// or default in gridtool_main, or to the defaults in StationOptions, has to be repeated here.
const char *const g_gridtool_help =
    "Usage: tsunami_grid --out FILE [options]\n"
    "Builds a tsunami_data.bin grid file (Mercator grid, 5.72096 km cells at the equator,\n"
    "column 425 at 135.79684 E, row 270 at about 35.91 N).\n"
    "\n"
    "Depths (one of):\n"
    "  --bathymetry FILE       NetCDF raster on longitude/latitude (GEBCO, ETOPO, GMT),\n"
    "                          elevation positive up; depth = -elevation, bilinear\n"
    "  --bathymetry-var NAME   variable to read (default: the first 2-D variable on\n"
    "                          longitude/latitude coordinates)\n"
    "  --depth-positive        the raster holds depths (positive down) instead\n"
    "  --synthetic-depths      illustrative depths from the land mask (needs --landmask)\n"
    "\n"
    "Land and sea:\n"
    "  --landmask FILE         NetCDF land mask (1 land, 0 water), e.g. gmt grdlandmask -N0/1;\n"
    "                          where given it decides land and sea\n"
    "  --landmask-var NAME     variable to read from the mask file\n"
    "  --land-fraction F       a cell is land when at least F of the mask samples in it\n"
    "                          are land (default 0.5)\n"
    "  --min-sea-depth M       depth given to sea cells without a usable depth (default 5)\n"
    "  --fill-shallow M        sea cells shallower than M metres (coastal cells a coarse\n"
    "                          raster smears into land) take the mean depth of the nearest\n"
    "                          cells at least M deep, ring by ring; none stays below M\n"
    "  --open-straits          keep the Kanmon, Akashi, Naruto and Hayasaki Straits open\n"
    "                          where the grid is too coarse for them\n"
    "\n"
    "Grid and stations:\n"
    "  --nx N, --ny N          grid size (default 850 x 540, at most 10000 each; with\n"
    "                          --refine R, 849 R + 1 by 539 R + 1: the same area)\n"
    "  --refine R              R cells per standard cell along each axis, 1 to 8\n"
    "                          (default 1): cells of 5.72096 / R km at the equator, the\n"
    "                          standard cell (x, y) at cell (R x, R y); the wave step\n"
    "                          then takes R steps of 15 / R s for every 15 s\n"
    "  --station-spacing C     minimum distance between stations in cells (default 3 R;\n"
    "                          widened automatically to stay within --max-stations)\n"
    "  --max-stations N        at most N stations, boundary marker included (default 1030)\n"
    "  --zone-distance-km KM   no station farther than KM from a zone reference point\n"
    "                          (default 50; some points reach less)\n"
    "  --no-boundary-marker    leave out the zone-67 station at column nx-2, row 0 that\n"
    "                          opens the whole eastern boundary\n"
    "\n"
    "Output:\n"
    "  --out FILE              the grid file to write (replaced only when complete)\n"
    "  --preview PNG           picture of the grid: land, sea by depth, stations as dots\n"
    "  --preview-scale N       pixels per cell in the preview (default 2)\n"
    "  --quiet                 no summary line\n"
    "  --help                  this text\n"
    "\n"
    "Exit codes: 0 done, 1 input or output error, 2 usage error.\n";

// The command line as parsed, before the defaults that depend on other options are worked out. An
// empty string means the option was not given, which is why the parser refuses empty values for
// the text options.
struct GridtoolOptions {
    std::string out, bathymetry, bathymetry_var, landmask, landmask_var, preview;
    bool depth_positive = false, synthetic = false, quiet = false, open_straits = false;
    double land_fraction = 0.5, min_sea_depth = 5.0;
    double fill_shallow = 0.0;   // 0: off
    uint32_t nx = 0, ny = 0;   // 0: the standard grid's area
    uint32_t refine = 1;
    // Tells an explicit spacing from the default, since both can be 3. With --refine 4 the default
    // grows to 12 cells, while an explicit --station-spacing 3 stays 3.
    bool spacing_given = false;
    int preview_scale = 2;
    StationOptions stations;
};

// Prints the message and hands back the exit code, so a caller can report and leave in one return
// statement. Used when the command line itself is wrong, hence the pointer to --help.
int usage_error(const std::string &message) {
    std::fprintf(stderr, "tsunami_grid: %s\nTry 'tsunami_grid --help'.\n", message.c_str());
    return 2;
}

// Counterpart of usage_error for a well-formed command line whose files or data could not be used;
// the message comes from the step that failed.
int input_error(const std::string &message) {
    std::fprintf(stderr, "tsunami_grid: %s\n", message.c_str());
    return 1;
}

// Accepts a finite number that fills the whole text and writes the result only on success. Ranges
// are left to the caller, because each option has its own.
bool parse_double(const char *text, double *out) {
    if (!text || !*text) return false;
    char *end = nullptr;
    // strtod sets errno on a range error but never clears it, so a value left by an earlier call
    // would reject a good number.
    errno = 0;
    double v = std::strtod(text, &end);
    // The end pointer catches both trailing characters ("5km" stops at the k) and text with no
    // number at all, where it stays at the start. isfinite refuses "inf" and "nan", which strtod
    // reads without complaint.
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Whole decimal number within lo to hi, both included; the output is untouched on failure.
bool parse_uint(const char *text, uint32_t lo, uint32_t hi, uint32_t *out) {
    // strtoull accepts a leading minus and wraps the value round instead of failing, so signs are
    // refused before it runs.
    if (!text || !*text || *text == '-' || *text == '+') return false;
    char *end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    // The range is checked in the wide type, so the narrowing to 32 bits below cannot cut off
    // digits.
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    *out = (uint32_t)v;
    return true;
}

}  // namespace

// Parses the options, checks them against each other, then builds the grid in one fixed sequence
// and returns the exit code. Each step changes the same GridBuild and relies on the land/sea state
// left by the steps before it, so their order matters. The output file is not touched until the
// stations are placed, so an earlier failure leaves an existing grid file as it was.
int gridtool_main(int argc, char **argv) {
    GridtoolOptions o;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Takes the next word as the option's value and moves the loop past it. The word is taken
        // even when it starts with a dash, so "-5" reaches the number checks.
        auto value = [&](const char **out) -> bool {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        const char *v = nullptr;
        // Acts as soon as it is reached: a faulty option earlier on the line still ends in a usage
        // error, and anything after --help is not looked at.
        if (a == "--help" || a == "-h") {
            std::fputs(g_gridtool_help, stdout);
            return 0;
        } else if (a == "--depth-positive") {
            o.depth_positive = true;
        } else if (a == "--synthetic-depths") {
            o.synthetic = true;
        } else if (a == "--no-boundary-marker") {
            o.stations.boundary_marker = false;
        } else if (a == "--open-straits") {
            o.open_straits = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--out" || a == "--bathymetry" || a == "--bathymetry-var" || a == "--landmask" ||
                   a == "--landmask-var" || a == "--preview") {
            if (!value(&v) || !*v) return usage_error(a + " needs a value");
            // The last branch stands for --preview without testing for it. A new text option added
            // to the condition above needs its own branch here, or its value lands in preview.
            std::string &target = a == "--out"              ? o.out
                                  : a == "--bathymetry"     ? o.bathymetry
                                  : a == "--bathymetry-var" ? o.bathymetry_var
                                  : a == "--landmask"       ? o.landmask
                                  : a == "--landmask-var"   ? o.landmask_var
                                                            : o.preview;
            target = v;
        } else if (a == "--nx" || a == "--ny") {
            uint32_t n;
            if (!value(&v) || !parse_uint(v, 1, 10000, &n))
                return usage_error(a + " needs a whole number from 1 to 10000");
            (a == "--nx" ? o.nx : o.ny) = n;
        } else if (a == "--refine") {
            if (!value(&v) || !parse_uint(v, 1, PROJECTION_MAX_REFINE, &o.refine))
                return usage_error("--refine needs a whole number from 1 to 8");
        } else if (a == "--max-stations") {
            if (!value(&v) || !parse_uint(v, 1, 100000000, &o.stations.max_stations))
                return usage_error("--max-stations needs a whole number of at least 1");
        } else if (a == "--preview-scale") {
            uint32_t n;
            if (!value(&v) || !parse_uint(v, 1, 8, &n)) return usage_error("--preview-scale needs a whole number from 1 to 8");
            o.preview_scale = (int)n;
        } else if (a == "--station-spacing" || a == "--zone-distance-km" || a == "--land-fraction" ||
                   a == "--min-sea-depth" || a == "--fill-shallow") {
            double d;
            if (!value(&v) || !parse_double(v, &d)) return usage_error(a + " needs a number");
            if (a == "--station-spacing") {
                if (d < 1.0 || d > 1000.0) return usage_error("--station-spacing must lie between 1 and 1000 cells");
                o.stations.spacing_cells = d;
                o.spacing_given = true;
            } else if (a == "--zone-distance-km") {
                if (d <= 0.0) return usage_error("--zone-distance-km must be above 0");
                o.stations.zone_limit_km = d;
            } else if (a == "--land-fraction") {
                // At 0 the mask rule, land samples >= F * valid samples, would hold for every
                // sampled cell, leaving no sea there.
                if (d <= 0.0 || d > 1.0) return usage_error("--land-fraction must lie above 0 and at most 1");
                o.land_fraction = d;
            } else if (a == "--fill-shallow") {
                if (d <= 0.0 || d > 1000.0) return usage_error("--fill-shallow must lie above 0 and at most 1000");
                o.fill_shallow = d;
            } else {
                // Zero is excluded because a sea cell must have a depth above 0. This last branch
                // handles --min-sea-depth.
                if (d <= 0.0 || d > 12000.0) return usage_error("--min-sea-depth must lie above 0 and at most 12000");
                o.min_sea_depth = d;
            }
        } else {
            return usage_error("unknown option '" + a + "'");
        }
    }
    if (o.out.empty()) return usage_error("--out FILE is required");
    if (o.synthetic && !o.bathymetry.empty()) return usage_error("--synthetic-depths and --bathymetry exclude each other");
    if (!o.synthetic && o.bathymetry.empty()) return usage_error("give --bathymetry FILE or --synthetic-depths");
    if (o.synthetic && o.landmask.empty()) return usage_error("--synthetic-depths needs --landmask FILE");
    // The marker counts towards the maximum, so a limit of 1 would leave no room for a coastal
    // station. Tested after the loop because --no-boundary-marker may follow --max-stations.
    if (o.stations.boundary_marker && o.stations.max_stations < 2)
        return usage_error("--max-stations must be at least 2 with the boundary marker");
    // Zero can only mean "not given", as the parser demands at least 1. Counting the intervals
    // between cell centres keeps the first and last columns in place: 850 columns at refine 2
    // become 849 * 2 + 1 = 1699. An explicit --nx is used as it stands, not multiplied.
    if (o.nx == 0) o.nx = (PROJECTION_DEFAULT_NX - 1) * o.refine + 1;
    if (o.ny == 0) o.ny = (PROJECTION_DEFAULT_NY - 1) * o.refine + 1;
    // Stations as far apart in kilometres as on the standard grid.
    if (!o.spacing_given) o.stations.spacing_cells *= o.refine;
    if (o.nx < 3) return usage_error("--nx must be at least 3 to leave room for coastal stations");

    GridBuild grid;
    gridtool_init(&grid, o.nx, o.ny, o.refine);
    std::string error;
    // With --synthetic-depths this is skipped and the grid stays all land at depth 0 until the
    // mask opens the sea.
    if (!o.bathymetry.empty()) {
        // Scoped to this block so that the raster's memory is released before the mask is read.
        GridRaster raster;
        if (!gridtool_read_raster(o.bathymetry.c_str(), o.bathymetry_var.c_str(), o.nx, o.ny, &raster, &error, o.refine))
            return input_error(error);
        gridtool_sample_depths(&grid, raster, o.depth_positive);
    }
    // Must follow the depth sampling, which sets land and sea itself and would overwrite the
    // mask's decision. The mask also falls back on that earlier result where it has no data.
    if (!o.landmask.empty()) {
        GridRaster mask;
        if (!gridtool_read_raster(o.landmask.c_str(), o.landmask_var.c_str(), o.nx, o.ny, &mask, &error, o.refine))
            return input_error(error);
        gridtool_apply_land_mask(&grid, mask, o.land_fraction, (float)o.min_sea_depth);
    }
    // After the mask, which would close these channels again, and before the enclosed-water fill,
    // which would turn a basin joined to the open sea only through a strait into land.
    if (o.open_straits) gridtool_open_straits(&grid, (float)o.min_sea_depth);
    uint64_t enclosed = gridtool_fill_enclosed_water(&grid);
    // Runs once land and sea are settled, because these depths are derived from the land mask.
    if (o.synthetic) gridtool_synthetic_depths(&grid);
    // Comes after the steps that assign depths, so cells merely raised to the minimum are replaced
    // too. With --fill-shallow 30, a 5 m cell between resolved neighbours of 40 and 60 m becomes
    // 50 m.
    const uint64_t filled = o.fill_shallow > 0.0 ? gridtool_fill_shallow_depths(&grid, (float)o.fill_shallow) : 0;

    StationReport report;
    // Stations lie on sea cells that touch land, so the coastline must be final by now.
    if (!gridtool_place_stations(&grid, o.stations, &report, &error)) return input_error(error);
    if (!gridtool_write_data_file(grid, o.out.c_str(), &error)) return input_error(error);
    // The grid file is already in place here, so a failed preview gives exit code 1 but leaves the
    // new grid file behind.
    if (!o.preview.empty() && !gridtool_write_preview_png(grid, o.preview.c_str(), o.preview_scale, &error))
        return input_error(error);

    if (!o.quiet) {
        uint64_t sea = 0;
        // Counted from the finished grid, so straits opened and enclosed water filled are both
        // reflected.
        for (uint8_t l : grid.land) sea += l ? 0 : 1;
        std::printf("tsunami_grid: wrote %s: %u x %u cells, %llu sea cells (%llu enclosed water cells made land), "
                    "%zu stations (spacing %.1f cells, %u coastal candidates, %u dropped so no water is cut off)\n",
                    o.out.c_str(), o.nx, o.ny, (unsigned long long)sea, (unsigned long long)enclosed,
                    grid.station_cell.size(), report.spacing_cells, report.candidates, report.dropped_for_enclosure);
        if (o.fill_shallow > 0.0)
            std::printf("tsunami_grid: %llu sea cells shallower than %g m took their depth from the nearest deeper cells\n",
                        (unsigned long long)filled, o.fill_shallow);
    }
    return 0;
}
