/*
 * tsunami_forecast combine: an earthquake (or explicit weights) spread over the
 * database's unit sources, their series summed, the forecast files written.
 */
#include "tools/forecast/common.h"
#include "tools/forecast/forecast_tool.h"

#include "core/atomic_file.h"
#include "driver/startup.h"
#include "quake/request.h"

#include <chrono>
#include <cstdio>

namespace {

// The one way out on failure: message to stderr, driver stopped, and the code handed back so that
// callers can write return fail(...). Argument errors come here before the driver has been
// started, so driver_stop is also called without a matching start.
int fail(const std::string &message, int code) {
    fprintf(stderr, "tsunami_forecast: %s\n", message.c_str());
    driver_stop();
    return code;
}

}  // namespace

const char *forecast_usage_text() {
    return "usage:\n"
           "  tsunami_forecast build GRID --out DB [--hours 12] [--sample-s 60] [--gauges FILE]\n"
           "                   [--unit-size 100x50] [--ids LIST] [--resume] [--wave-speed specified|physical]\n"
           "                   [--jobs N] [--threads N]\n"
           "  tsunami_forecast combine DB --out DIR (--quake TEXT | --quakeml FILE | --fault FILE\n"
           "                   | --weights ID=SLIP[@DELAY],...) [--max-map]\n"
           "  tsunami_forecast invert DB --out DIR --observed GAUGE=FILE ... [--window-min 60]\n"
           "                   [--epicentre LAT,LON --radius-km R] [--smooth W] [--max-shift-s S]\n";
}

// Runs in a fixed order: check the command line, open the database (which starts the grid), turn
// the earthquake or the explicit weights into unit weights, sum the series, write the files. Every
// failure up to the weights returns 2; from the summing on it returns 1.
int forecast_combine_main(const std::vector<std::string> &args) {
    const auto start = std::chrono::steady_clock::now();
    ArgList a;
    std::string error;
    std::vector<std::string> with_value = {"--out", "--weights"};
    for (const char *o : {"--quake", "--quakeml", "--fault", "--fault-point", "--nodal-plane", "--scaling", "--rigidity"})
        with_value.push_back(o);
    if (!parse_args(args, with_value, {"--max-map"}, &a, &error)) return fail(error, 2);
    if (a.positional.size() != 1) return fail("combine needs one database (combine DB --out DIR ...)", 2);
    if (!a.has("--out")) return fail("combine needs --out DIR", 2);
    QuakeRequest request;
    std::vector<std::string> given;
    for (const auto &[name, value] : a.options) {
        // Options that do not describe an earthquake are skipped. The others are applied in
        // command-line order, and their names are kept, repeats included, for the check of the
        // combination below.
        if (!quake_option_takes_value(name)) continue;
        given.push_back(name);
        if (!quake_apply_option(name, value.c_str(), &request, &error)) return fail(error, 2);
    }
    if (!quake_check_options(request, given, &error)) return fail(error, 2);
    // Exactly one source of slip must be given. Both sides are truth values and being equal is the
    // error: with neither, true == true fails; with --quake and --weights together, false == false
    // fails as well.
    if ((request.input == QuakeInput::None) == !a.has("--weights"))
        return fail("combine needs one earthquake: --quake, --quakeml, --fault or --weights", 2);

    const std::filesystem::path db = a.positional[0];
    DatabaseInfo info;
    std::vector<UnitSource> units;
    std::vector<Gauge> gauges;
    // Must come before the weights are made, since both ways of making them need the unit list and
    // the earthquake reader needs the grid size.
    if (!forecast_open_database(db, &info, &units, &gauges, &error)) return fail(error, 2);

    std::vector<UnitWeight> weights;
    OriginTime origin;
    std::string what;
    if (a.has("--weights")) {
        if (!unit_weights_parse(a.value("--weights"), units, &weights, &error)) return fail(error, 2);
        what = std::to_string(weights.size()) + " weighted unit sources";
    } else {
        QuakeSource source;
        if (!quake_read_source(request, info.nx, info.ny, &source, &error)) return fail(error, 2);
        if (!source.note.empty()) fprintf(stderr, "tsunami_forecast: %s\n", source.note.c_str());
        double covered = 0.0;
        // Partial cover is not an error; only an empty result is. The covered share is a fraction,
        // so 0.85 appears in the summary text as 85 %.
        weights = unit_weights_from_subfaults(units, source.subfaults, &covered);
        if (weights.empty())
            return fail("the earthquake's rupture covers none of the database's unit sources", 2);
        if (!source.origin_time.empty()) origin_time_parse(source.origin_time, &origin, &error, true);
        char text[160];
        snprintf(text, sizeof text, "Mw %.2f over %zu unit sources (%.0f %% of its moment on them)", source.mw,
                 weights.size(), covered * 100.0);
        what = text;
    }
    CombinedSeries series;
    if (!forecast_combine(db, info, weights, &series, &error)) return fail(error, 1);
    std::string summary;
    // This call also creates the output directory, so it has to stay ahead of the two writes into
    // it below.
    if (!write_forecast_files(a.value("--out"), info, gauges, series, origin, &summary, &error)) return fail(error, 1);
    std::string slips = "unit_id,slip_m,delay_s\n";
    for (const UnitWeight &w : weights) {
        char line[96];
        // Unit 12 with 1.5 m and a delay of 60 s gives the row 12,1.5000,60.0.
        snprintf(line, sizeof line, "%d,%.4f,%.1f\n", w.unit_id, w.slip_m, w.delay_s);
        slips += line;
    }
    if (!write_file_atomically(std::filesystem::path(a.value("--out")) / "slips.csv", slips.data(), slips.size(), &error))
        return fail(error, 1);
    if (a.has("--max-map")) {
        std::vector<float> bound;
        // The || keeps the order: the file is written only once the bound has been computed.
        if (!forecast_max_bound(db, info, weights, &bound, &error) ||
            !write_max_bound_netcdf(std::filesystem::path(a.value("--out")) / "max_height_bound.nc", info, bound, &error))
            return fail(error, 1);
    }
    // Stopped only after the last file, and before the clock is read, so the printed time includes
    // the shutdown.
    driver_stop();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("Forecast of %s: %s (%.3f s)\n", what.c_str(), summary.c_str(), wall);
    return 0;
}
