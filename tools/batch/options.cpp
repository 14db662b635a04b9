/*
 * Argument parsing for tsunami_batch; see options.h.
 */
#include "tools/batch/options.h"

#include "products/products.h"

#include "core/sim.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace {

// The ranges and defaults here are plain text that repeats what the parser enforces, such as 5 to
// 600 for --length, so a limit changed in parse_batch_options has to be changed here as well. The
// line "Options:" is also a marker: batch_usage_text cuts the text there, so it must stay on a
// line of its own with that spelling.
const char *const USAGE_TEXT =
           "Usage: tsunami_batch [DATA_FILE] [options]\n"
           "\n"
           "Runs one tsunami scenario on the grid file DATA_FILE (default tsunami_data.bin in the\n"
           "current directory, beside the program, or the installed default grid) without a\n"
           "window: the coast overrides, the simulation and the sources are set up in the same\n"
           "order as in the desktop program, the model is advanced in steps of 15 s and the\n"
           "results are written where --out and --raw say.\n"
           "\n"
           "Options:\n"
           "  --sources FILE         append the nodes of a source CSV (x,y,height_m,delay_s), as\n"
           "                         the \"Load sources\" button does; repeatable, loaded in order\n"
           "  --preset FILE          replace the sources and settings by a preset file, as\n"
           "                         \"Load preset now\" does; repeatable, loaded in command-line\n"
           "                         order together with --sources\n"
           "  --save-preset FILE     write the final sources and settings as a preset file\n"
           "  --quickff FILE         lay a quick finite-fault grid CSV (the editor's layouts) on\n"
           "                         the map after the other sources, as a click in placement\n"
           "                         mode does; needs --at\n"
           "  --at X,Y               grid cell (column, row) of the grid's rupture start\n"
           "  --strike DEG           fault strike for --quickff, clockwise from north (default 0)\n"
           "  --length KM            patch length along strike for --quickff, 5 to 600 (default\n"
           "                         the file's PatchLengthKm, else 40)\n"
           "  --width KM             patch width down the dip for --quickff, 1 to 800 (default\n"
           "                         the file's PatchWidthKm, else 20)\n"
           "  --figure FILE.png      write the finite-fault figure (map view and fault plane) of\n"
           "                         the direct finite-fault patches among the sources\n"
           "  --quake TEXT           an earthquake: \"lat=38.297,lon=142.373,depth=29,mw=9.1,\n"
           "                         strike=203,dip=10,rake=88\" (degrees, km; length=, width=\n"
           "                         in km and slip= in m optional); its Okada (1985) sea-floor\n"
           "                         uplift becomes the source, after the other sources\n"
           "  --quakeml FILE         the same from a QuakeML 1.2 event: preferred origin,\n"
           "                         magnitude and focal mechanism; its origin time is the\n"
           "                         run's --origin-time unless that is given\n"
           "  --nodal-plane 1|2      which nodal plane of the QuakeML mechanism (default 1)\n"
           "  --fault FILE           a finite-fault model: a CSV with the header\n"
           "                         lat,lon,depth_km,strike,dip,rake,length_km,width_km,slip_m\n"
           "                         [,rupture_time_s], or a USGS finite-fault param file\n"
           "  --fault-point centroid|top-center\n"
           "                         the point a CSV model's coordinates name (default centroid)\n"
           "  --scaling LAW          length and width of a --quake or --quakeml rupture that\n"
           "                         gives none: strasser2010 (default), blaser2010,\n"
           "                         wells-coppersmith1994 or jma\n"
           "  --rigidity PA          shear modulus for the slip from the moment (default 3e10)\n"
           "  --horizontal           add the horizontal motion over the sloping sea floor\n"
           "                         (Tanioka and Satake 1996)\n"
           "  --kajiura              smooth the sea-floor uplift into the sea surface by the\n"
           "                         water depth (Kajiura 1963)\n"
           "  --save-sources FILE    write the earthquake's cells as a sources CSV\n"
           "                         (grid_x,grid_y,height_m,delay_s)\n"
           "  --coast-override FILE  land/water overrides from FILE instead of searching for\n"
           "                         coast_override.csv (current, data file and program directory)\n"
           "  --steps N              advance N model steps of 15 s\n"
           "  --hours H              advance H model hours, rounded up to whole steps (default 6)\n"
           "  --no-transmit-cap      run past the transmit-only limit of 60 model hours\n"
           "  --wave-speed specified|physical\n"
           "                         how fast long waves run: physical (default) follows each\n"
           "                         row's cell size so that they run at sqrt(g * depth) at\n"
           "                         every latitude; specified couples cells with a fixed\n"
           "                         factor, about right near 45 N and faster to the south\n"
           "  --height-decay on|off  the decay of every step, about 4 % of a wave per hour\n"
           "                         (default on)\n"
           "  --coastal-absorption on|off\n"
           "                         coasts absorb part of each reflection (default on)\n"
           "  --threads N            wave step threads (default: all cores); results do not\n"
           "                         depend on it\n"
           "  --out DIR              write stations.csv, stations_forecast_zones.csv, fields.nc\n"
           "                         (NetCDF, CF-1.8), max_wave.png, map.png, deformation.nc\n"
           "                         with an earthquake, and the peer\n"
           "                         outbox qorva_ws_outbox.jsonl into DIR, created when\n"
           "                         missing (without --out the outbox goes beside the program)\n"
           "                         and the forecast products: forecast.csv (levels per\n"
           "                         forecast zone), forecast.geojson, arrival.geojson\n"
           "                         (isochrones), max_height.tif, arrival.tif (GeoTIFF) and\n"
           "                         forecast.kml with forecast_overlay.png\n"
           "  --levels A,W,M         forecast level thresholds in metres: above A advisory,\n"
           "                         above W warning, above M major (default 0.2,1,3)\n"
           "  --isochrone-min N      minutes between arrival-time lines (default 10)\n"
           "  --map FILE.png         draw the maximum height on a Mercator map with GMT:\n"
           "                         coastlines, arrival-time contours in minutes and the\n"
           "                         stations coloured by their peak\n"
           "  --timeseries N[,N...]|all\n"
           "                         record the sea level of these stations (1-based numbers,\n"
           "                         or all enabled stations) through the run and write a CSV\n"
           "                         and an SVG graph per station (timeseries_station_NNNN.csv,\n"
           "                         timeseries_station_NNNN_graph.svg) and timeseries.nc\n"
           "                         (NetCDF, CF-1.8 time series) into --out, which it needs\n"
           "  --gauges FILE          record the sea level at the points of a CSV (columns name,\n"
           "                         lat, lon in any order) through the run and write\n"
           "                         gauge_NAME.csv per gauge and gauges.nc into --out, which\n"
           "                         it needs\n"
           "  --origin-time UTC      the moment model time 0 stands for, e.g.\n"
           "                         2011-03-11T05:46:24Z: NetCDF times become dates and\n"
           "                         arrival tables give UTC times too\n"
           "  --raw DIR              write the final state as little-endian raw arrays and\n"
           "                         meta.json into DIR, created when missing\n"
           "  --clock model|wall     the clock that releases peer reports: model time (default;\n"
           "                         reports go out as soon as the model reaches them, and a\n"
           "                         run is reproducible byte for byte) or the real clock at 1x\n"
           "                         (after the last step the run waits until every queued\n"
           "                         report is written)\n"
           "  --start-delay S        seconds added to that clock for the reports' sync time\n"
           "                         (0 to 604800, default 0)\n"
           "  --ensemble FILE        run every scenario of FILE (one a line: NAME and its own\n"
           "                         options, e.g. tohoku --sources t.csv --hours 3) into\n"
           "                         --out/NAME, and write --out/ensemble.csv and\n"
           "                         --out/ensemble_zones.csv; the grid, --threads and\n"
           "                         --coast-override are shared (tsunami_batch_mpi spreads\n"
           "                         the list over MPI ranks)\n"
           "  --jobs N               with --ensemble: N scenarios at once, each on a thread of\n"
           "                         its own (default 1: one after another, each step on\n"
           "                         --threads threads); the files are the same\n"
           "  --quiet                no progress line on the error stream\n"
           "  --info                 print a summary of the grid and its stations, then exit\n"
           "  --help                 show this text\n"
           "\n"
           "Exit codes: 0 done, 1 a file could not be read or written, 2 bad command line.\n";

// Takes the place of everything in USAGE_TEXT above the "Options:" heading. It ends with an empty
// line because the option list is joined directly behind it.
const char *const MPI_USAGE_HEAD =
    "Usage: mpirun -n RANKS tsunami_batch_mpi [DATA_FILE] --ensemble FILE --out DIR [options]\n"
    "\n"
    "Runs the scenarios of an ensemble list over the ranks of an MPI job: rank 0 hands\n"
    "out the scenarios one at a time, every rank runs its scenarios as tsunami_batch does\n"
    "and writes them into --out/NAME, and rank 0 writes --out/ensemble.csv and\n"
    "--out/ensemble_zones.csv. The files equal those of tsunami_batch --ensemble. The\n"
    "options are those of tsunami_batch; --ensemble is required.\n"
    "\n";

// One argument as a shell would need it: in single quotes unless it is plain.
std::string shell_quoted(const char *arg) {
    // The result is meant for the recorded command line, so that it can be pasted back into a
    // shell and split into the same arguments.
    std::string a = arg;
    // An empty argument must not count as plain: it has no character outside the list, but left
    // bare it would vanish from the command line. It goes on to the quoting below and becomes ''.
    if (!a.empty() && a.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.,/=:+@%") ==
                          std::string::npos)
        return a;
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so a quote in the argument closes the string,
    // adds an escaped quote and opens the string again: it's becomes 'it'\''s'.
    for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

// Both programs share one option list. For a name other than tsunami_batch the head of the text is
// swapped for the MPI one and the rest, from the "Options:" heading on, is kept.
std::string batch_usage_text(const char *program) {
    std::string text = USAGE_TEXT;
    // The search is case-sensitive, so the "[options]" in the usage line above is passed over and
    // the first match is the heading. Without that heading find would return npos and substr would
    // throw.
    if (strcmp(program, "tsunami_batch") != 0) text = MPI_USAGE_HEAD + text.substr(text.find("Options:\n"));
    return text;
}

// Gives the reason on one line and a pointer to --help on the next, with the final newline
// included, so the caller prints it as it is.
std::string batch_usage_error_text(const char *program, const std::string &error) {
    return std::string(program) + ": " + error + "\nRun '" + program + " --help' for the options.\n";
}

// Turns the length of the run into whole steps of 15 s. A part of a step counts as a full one:
// 1.01 hours are 3636 s or 242.4 steps, which gives 243.
long long batch_step_count(const BatchOptions &options) {
    // A step count of zero or more means that --steps was given, and it wins over the hours, which
    // have a default. Zero is a real request here, not a sign for "unset".
    if (options.steps >= 0) return options.steps;
    // A tiny tolerance keeps 2 hours at exactly 480 steps despite the binary fraction.
    return (long long)std::ceil(options.hours * 3600.0 / 15.0 - 1e-9);
}

namespace {

// Walks argv; hands out option names and their values.
struct ArgCursor {
    // The cursor only borrows argv: the pointers it hands out point into the caller's strings and
    // are good for as long as those are.
    int argc;
    const char *const *argv;
    // Starts behind argv[0], the program name.
    int next = 1;

    bool done() const { return next >= argc; }
    // Does no bounds check of its own, so done() has to be false before each call; the main loop
    // and take_value both test it first.
    const char *take() { return argv[next++]; }
};

// Splits "--name=value" into name and value; value is null without "=".
void split_option(const char *arg, std::string *name, const char **inline_value) {
    // Only the first "=" splits, since a value may hold more of them:
    // "--quake=lat=38.297,lon=142.373" gives the name --quake and the value
    // "lat=38.297,lon=142.373". The value points into arg and is not copied.
    const char *eq = strchr(arg, '=');
    if (eq) {
        name->assign(arg, eq - arg);
        *inline_value = eq + 1;
    } else {
        name->assign(arg);
        *inline_value = nullptr;
    }
}

// The value of an option that needs one: inline after "=" or the next argument.
bool take_value(ArgCursor &args, const std::string &name, const char *inline_value,
                                 const char **value, std::string *error) {
    // The test is for null, not for empty: "--out=" has an inline value, the empty string, and
    // must not swallow the next argument. Whether an empty value is allowed is left to the
    // option's own parser.
    if (inline_value) {
        *value = inline_value;
        return true;
    }
    // The next argument is taken whatever it looks like, even with a leading dash. That is what
    // lets "--strike -30" work without an equals sign.
    if (args.done()) {
        *error = "option " + name + " needs a value";
        return false;
    }
    *value = args.take();
    return true;
}

// The counterpart of take_value for plain switches. Even "--quiet=" is refused, because an inline
// value that is empty is still not null.
bool refuse_value(const std::string &name, const char *inline_value, std::string *error) {
    if (!inline_value) return true;
    *error = "option " + name + " takes no value";
    return false;
}

// Whole number in [min, max], all of the text.
bool parse_integer(const std::string &name, const char *text, long long min, long long max, long long *out,
                   std::string *error) {
    // strtoll sets errno when the number overflows but does not clear it on success, so a leftover
    // ERANGE from an earlier call would make a good number look too large.
    errno = 0;
    char *end = nullptr;
    long long v = strtoll(text, &end, 10);
    // The checks in order: no digits at all (an empty text too), something after the number as in
    // "12x", a number too large for the type, and one outside the option's range. *out is written
    // only when all of them pass.
    if (end == text || *end != '\0' || errno == ERANGE || v < min || v > max) {
        *error = "option " + name + " needs a whole number from " + std::to_string(min) + " to " +
                 std::to_string(max) + ", not \"" + text + "\"";
        return false;
    }
    *out = v;
    return true;
}

// Unlike parse_number_in this excludes zero, and its message gives the maximum cut to a whole
// number. For --hours the limit is 143165575 steps * 15 / 3600, about 596523.23, which is shown as
// 596523.
bool parse_positive_number(const std::string &name, const char *text, double max, double *out, std::string *error) {
    errno = 0;
    char *end = nullptr;
    double v = strtod(text, &end);
    // strtod also reads "inf" and "nan". The isfinite test is needed for the latter, because every
    // comparison with a NaN is false and it would slip through both range checks.
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(v) || v <= 0.0 || v > max) {
        *error = "option " + name + " needs a number above 0 and at most " + std::to_string((long long)max) +
                 ", not \"" + text + "\"";
        return false;
    }
    *out = v;
    return true;
}

// Refuses values such as the one in "--out=". Elsewhere an empty path stands for "option not
// given", so letting one through would make the option disappear without a message.
bool parse_nonempty(const std::string &name, const char *text, std::string *out, std::string *error) {
    if (!*text) {
        *error = "option " + name + " needs a non-empty value";
        return false;
    }
    *out = text;
    return true;
}

// About 57 years of model time: the clock is a 32-bit count of seconds.
constexpr long long MAX_STEPS = 2147483647LL / 15 - 1;

// "all" or station numbers separated by commas ("3,17,120"); repeats are kept once.
bool parse_station_list(const char *value, BatchOptions *options, std::string *error) {
    // The word counts only as the whole value. In "all,3" it is read as a list item and fails as a
    // number.
    if (strcmp(value, "all") == 0) {
        options->timeseries_all = true;
        return true;
    }
    const char *p = value;
    for (;;) {
        // Each round handles the text up to the next comma, or up to the end when there is none
        // left.
        const char *end = strchr(p, ',');
        std::string item = end ? std::string(p, end - p) : std::string(p);
        long long n = 0;
        // The reason from parse_integer would quote a single item; it is dropped in favour of a
        // message that shows the whole value and names both accepted forms.
        std::string ignored;
        // Empty items fail here, so "3,,5" and the trailing comma of "3," are errors. The upper
        // limit makes the casts to int below lossless; whether the grid has a station of that
        // number is not checked at this point.
        if (!parse_integer("--timeseries", item.c_str(), 1, 1000000000, &n, &ignored)) {
            *error = "option --timeseries takes all or station numbers from 1 separated by commas, not \"" +
                     std::string(value) + "\"";
            return false;
        }
        std::vector<int> &list = options->timeseries_stations;
        // The order of first mention is kept: "3,17,3" gives 3 and 17. The search is linear, which
        // suits lists typed by hand.
        if (std::find(list.begin(), list.end(), (int)n) == list.end()) list.push_back((int)n);
        if (!end) return true;
        // After a trailing comma this points at the terminating zero, so the next round sees an
        // empty item and refuses the list.
        p = end + 1;
    }
}

// A number in [min, max], all of the text.
bool parse_number_in(const std::string &name, const char *text, double min, double max, double *out,
                     std::string *error) {
    // Cleared for the same reason as in parse_integer: only the conversion just below may decide
    // the ERANGE test.
    errno = 0;
    char *end = nullptr;
    double v = strtod(text, &end);
    // Both ends of the range are allowed, and so are zero and negative numbers when min permits
    // them, as for --strike. The isfinite test stops a NaN, which neither comparison would catch.
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(v) || v < min || v > max) {
        char range[96];
        snprintf(range, sizeof range, "%g to %g", min, max);
        *error = "option " + name + " needs a number from " + range + ", not \"" + text + "\"";
        return false;
    }
    *out = v;
    return true;
}

// "X,Y": two whole numbers from 0.
bool parse_cell(const char *value, BatchOptions *options, std::string *error) {
    const char *comma = strchr(value, ',');
    long long x = 0, y = 0;
    std::string ignored;
    // The order matters: without a comma the first test ends the condition before the null pointer
    // is used. The second number must reach the end of the text, so "12,34,5" is refused. x and y
    // are copied to the options only after both are good.
    if (!comma || !parse_integer("--at", std::string(value, comma - value).c_str(), 0, 1000000, &x, &ignored) ||
        !parse_integer("--at", comma + 1, 0, 1000000, &y, &ignored)) {
        *error = "option --at takes the grid cell as X,Y (two whole numbers from 0), not \"" + std::string(value) + "\"";
        return false;
    }
    // A flag of its own is needed because 0,0 is a valid cell, so the coordinates alone cannot
    // tell whether --at was given.
    options->quickff_at_given = true;
    options->quickff_at_x = (int)x;
    options->quickff_at_y = (int)y;
    return true;
}

}  // namespace

// Works in two stages: the loop reads the arguments one by one and checks each value by itself,
// then the tests after it check combinations, which cannot be judged earlier because options may
// come in any order. The first problem ends the parse with its text in *error; *options is then
// only partly filled and should not be used.
BatchParseResult parse_batch_options(int argc, const char *const *argv, BatchOptions *options, std::string *error) {
    *options = BatchOptions{};
    // Only the file name of the program is kept, so the recorded command line does not depend on
    // the directory it was started from. An argc of zero leaves no argv[0] to read, hence the
    // fixed name.
    options->command_line = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "tsunami_batch";
    for (int i = 1; i < argc; ++i) options->command_line += " " + shell_quoted(argv[i]);
    ArgCursor args{argc, argv};
    // Set by a "--" argument; everything after it is a file name, which is how a data file whose
    // name starts with a dash can be given.
    bool positional_only = false;
    // Kept apart from data_file itself, since an empty argument also counts as the one positional
    // argument.
    bool have_data_file = false;
    // Holds the long options except --sources and --preset. It serves the test for repeats in the
    // loop and, after it, the rules for --ensemble and --jobs.
    std::set<std::string> given;   // options seen so far
    std::vector<std::string> quake_options;   // the earthquake options seen, for their cross-checks

    while (!args.done()) {
        const char *arg = args.take();
        // A lone "-" is treated as a file name and not as an option. An empty argument lands here
        // too, because its first character is the terminating zero.
        if (positional_only || arg[0] != '-' || strcmp(arg, "-") == 0) {
            if (have_data_file) {
                *error = std::string("unexpected argument: ") + arg;
                return BATCH_PARSE_ERROR;
            }
            options->data_file = arg;
            have_data_file = true;
            continue;
        }
        if (strcmp(arg, "--") == 0) {
            positional_only = true;
            continue;
        }

        std::string name;
        const char *inline_value;
        split_option(arg, &name, &inline_value);
        // Only the input files add up; any other option given twice would silently
        // take its last value.
        if (name.rfind("--", 0) == 0 && name != "--sources" && name != "--preset" && !given.insert(name).second) {
            *error = "option " + name + " is given twice";
            return BATCH_PARSE_ERROR;
        }

        // Leaves at once: arguments before it have been checked, those after it are not looked at,
        // and the combination checks are skipped. An error earlier on the line therefore wins over
        // the help text.
        if (name == "--help" || name == "-h") {
            options->help = true;
            return BATCH_PARSE_HELP;
        } else if (name == "--info") {
            if (!refuse_value(name, inline_value, error)) return BATCH_PARSE_ERROR;
            options->info = true;
        } else if (name == "--quiet") {
            if (!refuse_value(name, inline_value, error)) return BATCH_PARSE_ERROR;
            options->quiet = true;
        } else if (name == "--no-transmit-cap") {
            if (!refuse_value(name, inline_value, error)) return BATCH_PARSE_ERROR;
            options->no_transmit_cap = true;
        } else if (name == "--sources" || name == "--coast-override" || name == "--out" || name == "--raw" ||
                   name == "--steps" || name == "--hours" || name == "--threads" || name == "--jobs" ||
                   name == "--clock" ||
                   name == "--start-delay" || name == "--wave-speed" || name == "--timeseries" ||
                   name == "--height-decay" || name == "--coastal-absorption" ||
                   name == "--preset" || name == "--save-preset" || name == "--map" || name == "--ensemble" ||
                   name == "--quickff" || name == "--at" || name == "--strike" || name == "--length" ||
                   name == "--width" || name == "--figure" || name == "--gauges" || name == "--origin-time" ||
                   name == "--levels" || name == "--isochrone-min") {
            const char *value = nullptr;
            if (!take_value(args, name, inline_value, &value, error)) return BATCH_PARSE_ERROR;
            // Each branch below sets this to false together with a message in *error, and the
            // single test after the chain ends the parse.
            bool ok = true;
            if (name == "--sources") {
                std::string path;
                ok = parse_nonempty(name, value, &path, error);
                if (ok) options->sources.push_back(path);
                // A source file is entered twice: in sources, and in inputs, which holds sources
                // and presets in one list in command-line order. The order matters because a
                // preset replaces the sources loaded before it. The flag is true for a preset.
                if (ok) options->inputs.push_back({false, path});
            } else if (name == "--preset") {
                std::string path;
                ok = parse_nonempty(name, value, &path, error);
                if (ok) options->inputs.push_back({true, path});
            } else if (name == "--save-preset") {
                ok = parse_nonempty(name, value, &options->save_preset, error);
            } else if (name == "--ensemble") {
                ok = parse_nonempty(name, value, &options->ensemble_file, error);
            } else if (name == "--coast-override") {
                ok = parse_nonempty(name, value, &options->coast_override, error);
            } else if (name == "--out") {
                ok = parse_nonempty(name, value, &options->out_dir, error);
            } else if (name == "--raw") {
                ok = parse_nonempty(name, value, &options->raw_dir, error);
            } else if (name == "--map") {
                ok = parse_nonempty(name, value, &options->map_file, error);
            } else if (name == "--quickff") {
                ok = parse_nonempty(name, value, &options->quickff_file, error);
            } else if (name == "--gauges") {
                ok = parse_nonempty(name, value, &options->gauges_file, error);
            } else if (name == "--origin-time") {
                // The parser's reason does not name the option, so it is collected separately and
                // put behind the option's name. --levels does the same.
                std::string why;
                ok = origin_time_parse(value, &options->origin, &why);
                if (!ok) *error = "option --origin-time: " + why;
            } else if (name == "--levels") {
                std::string why;
                ok = forecast_levels_parse(value, &options->levels, &why);
                if (!ok) *error = "option --levels: " + why;
            } else if (name == "--isochrone-min") {
                long long n = 0;
                ok = parse_integer(name, value, 1, ISOCHRONE_MIN_MAX, &n, error);
                // Copied even after a failure, when n is still 0; that does no harm because the
                // parse then ends with an error. The same holds for --start-delay, --jobs and
                // --threads.
                options->isochrone_min = (int)n;
            } else if (name == "--figure") {
                ok = parse_nonempty(name, value, &options->figure_file, error);
            } else if (name == "--at") {
                ok = parse_cell(value, options, error);
            } else if (name == "--strike") {
                // Up to ten full turns either way are accepted, and the angle is stored as given,
                // without being brought into 0 to 360.
                ok = parse_number_in(name, value, -3600.0, 3600.0, &options->strike_deg, error);
                // Records that the option was there at all, since an explicit 0 equals the
                // default. The check after the loop needs this to refuse --strike without
                // --quickff; --length and --width have such flags too.
                options->strike_given = true;
            } else if (name == "--length") {
                ok = parse_number_in(name, value, 5.0, 600.0, &options->length_km, error);
                options->length_given = true;
            } else if (name == "--width") {
                ok = parse_number_in(name, value, 1.0, 800.0, &options->width_km, error);
                options->width_given = true;
            } else if (name == "--steps") {
                // The limit keeps the model time within 32 bits: 143165575 steps * 15 s =
                // 2147483625 s, just below 2147483647.
                ok = parse_integer(name, value, 0, MAX_STEPS, &options->steps, error);
            } else if (name == "--hours") {
                ok = parse_positive_number(name, value, (double)MAX_STEPS * 15.0 / 3600.0, &options->hours, error);
                // The hours have a default, so their value cannot show whether the user chose it;
                // the check against --steps relies on this flag.
                options->hours_given = true;
            } else if (name == "--clock") {
                if (strcmp(value, "model") == 0 || strcmp(value, "wall") == 0) {
                    options->wall_clock = strcmp(value, "wall") == 0;
                } else {
                    *error = "option --clock takes model or wall, not \"" + std::string(value) + "\"";
                    ok = false;
                }
            } else if (name == "--wave-speed") {
                if (!wave_speed_mode_from_name(value, &options->wave_speed)) {
                    *error = "option --wave-speed takes specified or physical, not \"" + std::string(value) + "\"";
                    ok = false;
                }
            } else if (name == "--height-decay" || name == "--coastal-absorption") {
                // The two switches take the same words, so one branch serves both and only the
                // field it writes to differs.
                int *target = name == "--height-decay" ? &options->height_decay : &options->coastal_absorption;
                if (strcmp(value, "on") == 0 || strcmp(value, "off") == 0) {
                    *target = strcmp(value, "on") == 0;
                } else {
                    *error = "option " + name + " takes on or off, not \"" + std::string(value) + "\"";
                    ok = false;
                }
            } else if (name == "--timeseries") {
                ok = parse_station_list(value, options, error);
            } else if (name == "--start-delay") {
                long long s = 0;
                // The limit of 604800 s is seven days, which fits an int.
                ok = parse_integer(name, value, 0, 604800, &s, error);
                options->start_delay_s = (int)s;
            } else if (name == "--jobs") {
                long long n = 0;
                ok = parse_integer(name, value, 1, 1024, &n, error);
                options->jobs = (int)n;
            } else {
                // This last branch is --threads. It takes every name that the outer condition
                // lists and no branch above handles, so a new option added to that list without a
                // branch of its own would be read as a thread count.
                long long n = 0;
                ok = parse_integer(name, value, 1, 1024, &n, error);
                options->threads = (int)n;
            }
            if (!ok) return BATCH_PARSE_ERROR;
        } else if (quake_option_is_flag(name)) {
            if (!refuse_value(name, inline_value, error)) return BATCH_PARSE_ERROR;
            // Switches go through the same function as the options with values, with null in place
            // of the value.
            if (!quake_apply_option(name, nullptr, &options->quake, error)) return BATCH_PARSE_ERROR;
            quake_options.push_back(name);
        } else if (quake_option_takes_value(name) || name == "--save-sources") {
            const char *value = nullptr;
            if (!take_value(args, name, inline_value, &value, error)) return BATCH_PARSE_ERROR;
            if (name == "--save-sources") {
                if (!parse_nonempty(name, value, &options->save_sources, error)) return BATCH_PARSE_ERROR;
            } else if (!quake_apply_option(name, value, &options->quake, error)) {
                return BATCH_PARSE_ERROR;
            }
            // Reached for --save-sources too, although its value is stored here and not in
            // options->quake, so that quake_check_options learns of it along with the earthquake
            // options.
            quake_options.push_back(name);
        } else {
            *error = "unknown option: " + name;
            return BATCH_PARSE_ERROR;
        }
    }
    // Runs on every command line, also when quake_options is empty, and before the other
    // combination checks, so its message comes first when several rules are broken.
    if (!quake_check_options(options->quake, quake_options, error)) return BATCH_PARSE_ERROR;

    // Without any argument there is nothing to do; with options alone the default grid
    // (the caller finds it) is meant.
    if (!have_data_file && argc <= 1) {
        *error = "missing DATA_FILE";
        return BATCH_PARSE_ERROR;
    }
    if (!options->ensemble_file.empty()) {
        // The scenario lines say what each run does; only the shared options and --out
        // come from the command line. Anything else would be dropped without a word.
        for (const char *shared : {"--ensemble", "--out", "--threads", "--jobs", "--coast-override", "--quiet"})
            given.erase(shared);
        // Sources and presets were kept out of the set because they may be repeated, so they are
        // put back here to be refused like the rest. One name is enough for the message.
        if (!options->inputs.empty()) given.insert(options->inputs.front().preset ? "--preset" : "--sources");
        // What is left are options that would have no effect. With "--ensemble l.txt --out o
        // --hours 3" only --hours remains and is reported. The set is sorted, so of several the
        // first by name is shown, not the first typed. A data file is not in the set and stays
        // allowed.
        if (!given.empty()) {
            *error = "option " + *given.begin() + " cannot be used with --ensemble (scenario options belong in the "
                     "list's lines; the command line gives --out, --threads, --jobs, --coast-override and --quiet)";
            return BATCH_PARSE_ERROR;
        }
    }
    // The block above removes --jobs from the set, but only when there is an ensemble file, so the
    // name is still there in the case that is tested here.
    if (given.count("--jobs") && options->ensemble_file.empty()) {
        *error = "option --jobs needs --ensemble (it runs the scenarios of a list at once)";
        return BATCH_PARSE_ERROR;
    }
    // The recorded series are written into the output directory, so without one there would be no
    // place for them. Both forms of the option, all and a list, have to be tested.
    if ((options->timeseries_all || !options->timeseries_stations.empty()) && options->out_dir.empty()) {
        *error = "option --timeseries needs --out";
        return BATCH_PARSE_ERROR;
    }
    if (!options->gauges_file.empty() && options->out_dir.empty()) {
        *error = "option --gauges needs --out";
        return BATCH_PARSE_ERROR;
    }
    // True when exactly one of the two is present. The flag then tells which one it was, and the
    // message names the missing partner.
    if (!options->quickff_file.empty() != options->quickff_at_given) {
        *error = options->quickff_at_given ? "option --at needs --quickff" : "option --quickff needs --at X,Y";
        return BATCH_PARSE_ERROR;
    }
    // These three only shape the layout that --quickff places, so on their own they would be
    // ignored without a word.
    if ((options->strike_given || options->length_given || options->width_given) && options->quickff_file.empty()) {
        *error = "options --strike, --length and --width need --quickff";
        return BATCH_PARSE_ERROR;
    }
    // batch_step_count uses the steps whenever they are set, so hours given beside them would have
    // no effect.
    if (options->steps >= 0 && options->hours_given) {
        *error = "give --steps or --hours, not both";
        return BATCH_PARSE_ERROR;
    }
    return BATCH_PARSE_OK;
}
