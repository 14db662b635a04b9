/*
 * tsunami_forecast build: every unit source of the tiling (or those of --ids) run on
 * the grid, one file each. The database's description, index and gauge file are
 * written first, so an interrupted build leaves a database that --resume completes:
 * a unit file that reads back whole with the database's digests is kept.
 */
#include "tools/forecast/common.h"
#include "tools/forecast/forecast_tool.h"

#include "tools/batch/library_lock.h"

#include "core/atomic_file.h"
#include "core/input_file.h"
#include "core/sim.h"
#include "program/run.h"
#include "driver/driver.h"
#include "driver/startup.h"
#include "forecast/unit_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

// "1-4,9": ids and ranges of ids, each from 1.
bool parse_ids(const std::string &text, std::vector<int> *ids, std::string *error) {
    // Appends to ids in the order given: "1-4,9" gives 1, 2, 3, 4, 9. After a refusal, ids may
    // already hold the items before the bad one.
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        // A single id sets b = a through the comma expression, whose value true keeps the
        // condition going. In a range, a is the lower limit for b, so "4-1" is refused.
        const size_t dash = item.find('-');
        double a = 0, b = 0;
        const bool ok = dash == std::string::npos
                            ? parse_number(item, 1, 1e6, &a) && (b = a, true)
                            : parse_number(item.substr(0, dash), 1, 1e6, &a) &&
                                  parse_number(item.substr(dash + 1), a, 1e6, &b);
        // The numbers are parsed as doubles, so a fraction such as 1.5 is caught here. The limit
        // of 1e6 keeps the casts to int below in range.
        if (!ok || a != std::floor(a) || b != std::floor(b)) {
            *error = "--ids: \"" + item + "\" is not an id or a range of ids (e.g. 1-4,9)";
            return false;
        }
        for (int i = (int)a; i <= (int)b; i++) ids->push_back(i);
    }
    // Reached with empty text: getline then yields no item and the loop never runs.
    if (ids->empty()) {
        *error = "--ids: no id given";
        return false;
    }
    return true;
}

// What became of one unit source in the build.
struct UnitOutcome {
    bool kept = false;   // --resume found it whole
    bool ok = false;     // built and written
    std::string why;     // the reason it failed
};

// Returns the code it is given, so a caller can report and leave in one statement. Code 2 goes
// with refused arguments and inputs, 1 with work that failed.
int fail(const std::string &message, int code) {
    fprintf(stderr, "tsunami_forecast: %s\n", message.c_str());
    return code;
}

// The database's description before any unit runs: an existing database is only ever
// completed, and only when it is the same one. 0, or the exit code of the refusal.
int describe_database(const ArgList &a, const std::filesystem::path &db, const DatabaseInfo &info,
                      const std::vector<UnitSource> &units, const std::vector<Gauge> &gauges,
                      const std::string &gauge_text) {
    std::string error;
    std::error_code ec;
    // build.txt is the mark of a database because it is written last. With ec, exists answers
    // false on an error instead of throwing.
    if (std::filesystem::exists(db / "build.txt", ec)) {
        DatabaseInfo have;
        if (!database_info_load(db, &have, &error)) return fail(error, 2);
        // Compared before --resume is looked at, so that option cannot mix units of two different
        // databases in one directory.
        const std::string diff = database_info_compare(have, info);
        if (!diff.empty()) return fail(db.string() + " holds another database: " + diff, 2);
        if (!a.has("--resume")) return fail(db.string() + " already holds a database; --resume completes it", 2);
    }
    const std::string info_text = database_info_text(info), index_text = unit_index_csv_text(units);
    // The chain stops at the first failure and its order matters: build.txt comes after the gauge
    // file and the index, so a directory that gains it has both. On a resumed build the files are
    // written again.
    if (!make_output_directory(db, &error) ||
        (!gauges.empty() && !write_file_atomically(db / "gauges.csv", gauge_text.data(), gauge_text.size(), &error)) ||
        !write_file_atomically(db / "index.csv", index_text.data(), index_text.size(), &error) ||
        !write_file_atomically(db / "build.txt", info_text.data(), info_text.size(), &error))
        return fail(error, 1);
    return 0;
}

}  // namespace

// First line "BUILT KEPT", then "ID<tab>LINE" for each failure: 3 built, 1 kept and unit 7 failed
// start with "3 1", then a line beginning with 7 and a tab. A failure text must hold no line
// break, since build_tally_add_text reads one record a line.
std::string build_tally_text(const BuildTally &t) {
    std::string out = std::to_string(t.built) + " " + std::to_string(t.kept) + "\n";
    for (const auto &[id, line] : t.failed) out += std::to_string(id) + "\t" + line + "\n";
    return out;
}

// Adds to t instead of replacing it, so the tallies of several shares can be summed into one. A
// bad first line leaves t untouched; a bad later line returns false with the counts and earlier
// failures already added.
bool build_tally_add_text(const std::string &text, BuildTally *t) {
    std::istringstream in(text);
    int built = 0, kept = 0;
    if (!(in >> built >> kept)) return false;
    t->built += built;
    t->kept += kept;
    std::string line;
    // The >> above stops before the line break. Without this call the loop would first read an
    // empty rest of line, find no tab and refuse the text.
    std::getline(in, line);
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) return false;
        // atoi stops at the tab, so it reads just the id. Only the first tab splits, and the text
        // may hold more.
        t->failed.emplace_back(std::atoi(line.c_str()), line.substr(tab + 1));
    }
    return true;
}

// Checks the arguments before loading the grid, so a mistyped option costs no load. Once
// forecast_start_grid has succeeded, each way out goes through driver_stop, and a new return must
// do the same.
int forecast_build_main(const std::vector<std::string> &args, BuildShare *share) {
    BuildShare alone;
    if (!share) share = &alone;
    const bool first = share->rank == 0;
    ArgList a;
    std::string error;
    if (!parse_args(args,
                    {"--out", "--hours", "--sample-s", "--gauges", "--unit-size", "--ids", "--wave-speed", "--threads", "--jobs"},
                    {"--resume", "--quiet"}, &a, &error))
        return fail(error, 2);
    if (a.positional.size() != 1) return fail("build needs one grid file (build GRID --out DB)", 2);
    if (!a.has("--out")) return fail("build needs --out DB", 2);
    const std::filesystem::path db = a.value("--out");
    DatabaseInfo info;
    // Made absolute so that the recorded path names the same file whatever directory a later
    // command is started from.
    info.grid = std::filesystem::absolute(a.positional[0]).lexically_normal().string();
    double v = 0.0;
    if (a.has("--hours")) {
        if (!parse_number(a.value("--hours"), 0.01, 60.0, &v)) return fail("--hours: a number of hours from 0.01 to 60", 2);
        info.hours = v;
    }
    if (a.has("--sample-s")) {
        // A sample must fall on a model step: 60 leaves no remainder, 40 leaves 10 and is refused.
        if (!parse_number(a.value("--sample-s"), 15, 3600, &v) || std::fmod(v, MODEL_STEP_S) != 0.0)
            return fail("--sample-s: a multiple of the 15 s model step, from 15 to 3600", 2);
        info.sample_s = (int)v;
    }
    // Checked whether or not either option was given, as one may clash with the other's default.
    // 1.5 hours is 5400 s: fine with 60 s samples, refused with 3600 s, which leaves 1800.
    if (std::fmod(info.hours * 3600.0, info.sample_s) > 1e-6)
        return fail("--hours must be a whole number of --sample-s intervals", 2);
    UnitTiling tiling;
    if (a.has("--unit-size")) {
        if (!unit_tiling_parse_size(a.value("--unit-size"), &tiling, &error)) return fail("--unit-size: " + error, 2);
        info.unit_size = a.value("--unit-size");
    }
    info.wave_speed = a.value("--wave-speed", wave_speed_mode_name(WAVE_SPEED_DEFAULT));
    std::vector<UnitSource> units = unit_sources_tile(tiling);
    if (a.has("--ids")) {
        std::vector<int> ids;
        if (!parse_ids(a.value("--ids"), &ids, &error)) return fail(error, 2);
        std::vector<UnitSource> chosen;
        for (int id : ids) {
            // parse_ids ensures ids from 1; this upper check is what keeps the index id - 1 inside
            // units.
            if (id > (int)units.size())
                return fail("--ids: there are " + std::to_string(units.size()) + " unit sources, no " + std::to_string(id), 2);
            if (chosen.empty() || chosen.back().id < id) chosen.push_back(units[(size_t)id - 1]);
        }
        units = chosen;
    }
    if (a.has("--threads")) {
        if (!parse_number(a.value("--threads"), 0, 1024, &v)) return fail("--threads: a count from 0 (all cores)", 2);
        set_wave_step_threads((int)v);
    }
    int jobs_wanted = 1;
    if (a.has("--jobs")) {
        if (!parse_number(a.value("--jobs"), 1, 1024, &v) || v != std::floor(v))
            return fail("--jobs: a count of unit sources run at once, from 1", 2);
        jobs_wanted = (int)v;
    }
    const bool quiet = a.has("--quiet");

    // The grid and the gauges as the runs will see them.
    if (!forecast_start_grid(a.positional[0], info.wave_speed, true, &error)) return fail(error, 2);
    // Read from the loaded grid, and needed before describe_database, which compares info with an
    // existing database and writes it out.
    info.grid_digest = grid_digest_text(&g_grid);
    info.nx = g_grid.nx;
    info.ny = g_grid.ny;
    info.stations = g_grid.station_count;
    std::vector<Gauge> gauges;
    std::string gauge_text;
    if (a.has("--gauges")) {
        // Gauges are parsed against g_grid, so the grid must be loaded first. gauge_text is kept
        // because describe_database stores it as gauges.csv unchanged.
        if (!input_file_read(a.value("--gauges"), INPUT_GAUGES, &gauge_text, &error) ||
            !gauges_parse_text(gauge_text, a.value("--gauges"), &g_grid, &gauges, &error)) {
            driver_stop();
            return fail(error, 2);
        }
    }
    for (const Gauge &g : gauges) info.gauges.push_back(g.name);
    info.gauges_digest = gauges_digest_text(gauges);

    // Rank 0 alone checks and describes the database; the others wait for its answer.
    int ready = first ? describe_database(a, db, info, units, gauges, gauge_text) : 0;
    if (share->sync) ready = share->sync(ready);
    if (ready != 0) {
        driver_stop();
        return ready;
    }

    // Unit sources are independent runs over the one grid: --jobs of them at once, each
    // with a simulation of its own stepped on its own thread (one job: every step on the
    // whole pool). The files are the same whatever the count; only the order of the
    // progress lines changes.
    std::vector<size_t> mine;   // this share's places in the list
    // Deals the units out in turn: with 8 units and 3 ranks, rank 1 gets places 1, 4 and 7. These
    // are indexes into units, not ids.
    for (size_t i = (size_t)share->rank; i < units.size(); i += (size_t)share->ranks) mine.push_back(i);
    // No more jobs than units, so --jobs 8 with 3 units gives 3. A share with no units still gets
    // one job, whose worker ends at once.
    const int jobs = std::max(1, std::min(jobs_wanted, (int)mine.size()));
    // One slot per unit, sized before the threads start. Each worker writes only the slots of
    // units it drew, so they need no lock.
    std::vector<UnitOutcome> outcomes(units.size());
    std::atomic<size_t> next{0};
    std::mutex console;
    const auto start = std::chrono::steady_clock::now();
    auto worker = [&](TsunamiSim *sim) {
        // The atomic increment gives each k to a single worker; one that finishes early simply
        // draws the next.
        for (size_t k = next++; k < mine.size(); k = next++) {
            const size_t i = mine[k];
            const UnitSource &u = units[i];
            const std::filesystem::path path = unit_file_path(db, u.id);
            UnitOutcome &out = outcomes[i];
            UnitRecord record;
            if (a.has("--resume")) {
                // Held for this block alone. Keeping the lock over the model run below would make
                // the jobs wait for one another.
                BatchLibraryLock library;   // NetCDF is not thread-safe
                std::string why;
                out.kept = unit_file_read(path, info, false, &record, &why);
            }
            if (out.kept) continue;
            const auto t0 = std::chrono::steady_clock::now();
            std::vector<QuakeSourceCell> cells;
            // The run starts only if the cells could be made, and out.why carries the reason of
            // whichever step failed.
            out.ok = unit_source_cells(&g_grid, u, UNIT_SOURCE_SLIP_M, &cells, &out.why) &&
                     forecast_run_cells(&g_grid, sim, gauges, cells, info, &record, &out.why);
            if (out.ok) {
                BatchLibraryLock library;   // NetCDF is not thread-safe
                out.ok = unit_file_write(path, info, u, record, &out.why);
            }
            const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            // Keeps the progress lines of the workers apart. dt was taken before, so it leaves out
            // the wait for the console but includes any wait for the NetCDF lock.
            std::lock_guard<std::mutex> lock(console);
            if (!out.ok)
                fprintf(stderr, "tsunami_forecast: unit source %d (%s): %s\n", u.id, u.segment.c_str(), out.why.c_str());
            else if (!quiet)
                fprintf(stderr, "tsunami_forecast: unit source %d of %zu (%s, row %d) in %.2f s\n", u.id, units.size(),
                        u.segment.c_str(), u.row, dt);
        }
    };
    if (jobs == 1) {
        worker(&g_sim);
    } else {
        SimSettings own = g_sim.settings;
        // Each job steps its simulation on its own thread; the parallel work comes from the jobs,
        // not from the pool.
        own.step_on_calling_thread = 1;
        // Full size from the start: the threads hold pointers to these elements, so the vector
        // must not grow while they run.
        std::vector<TsunamiSim> sims((size_t)jobs);
        std::string why;
        for (TsunamiSim &sim : sims) {
            sim = create_simulation(&g_grid, own, &why);
            // A non-empty why is the sign of failure. The clean-up walks the whole vector,
            // including entries not yet created, so free_simulation has to accept a default
            // TsunamiSim.
            if (!why.empty()) {
                for (TsunamiSim &made : sims) free_simulation(&made);
                driver_stop();
                return fail("--jobs " + std::to_string(jobs) + ": " + why, 1);
            }
        }
        std::vector<std::thread> threads;
        for (TsunamiSim &sim : sims) threads.emplace_back(worker, &sim);
        // All threads are joined before any simulation is freed, as the workers use them and the
        // locals captured by reference.
        for (std::thread &t : threads) t.join();
        for (TsunamiSim &sim : sims) free_simulation(&sim);
    }
    BuildTally tally;
    for (size_t i : mine) {
        // kept is tested first because a kept unit skips the run and leaves ok false; otherwise it
        // would count as failed.
        if (outcomes[i].kept) tally.kept++;
        else if (outcomes[i].ok) tally.built++;
        else tally.failed.emplace_back(units[i].id, "unit source " + std::to_string(units[i].id) + " (" +
                                                        units[i].segment + "): " + outcomes[i].why);
    }
    // The summary below takes its station count from info, not from g_grid, so the driver can stop
    // here.
    driver_stop();
    // Rank 0 hears of every share before it sums up.
    if (share->gather && !share->gather(&tally)) return 1;
    // Other ranks print no summary, and their exit code speaks for their own units only.
    if (!first) return tally.failed.empty() ? 0 : 1;
    // Pairs sort by id first, which puts the failures of all shares in one order whichever rank or
    // job met them.
    std::sort(tally.failed.begin(), tally.failed.end());
    // Counted from just before the workers were set up, so grid loading is left out while the wait
    // for other shares in gather is included.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("Database %s: %zu unit sources (%d built, %d kept), %g h every %d s, %zu gauges, %u stations, %.1f s\n",
           db.string().c_str(), units.size(), tally.built, tally.kept, info.hours, info.sample_s, gauges.size(),
           info.stations, wall);
    if (!tally.failed.empty()) {
        fprintf(stderr, "tsunami_forecast: %zu unit source%s failed:\n", tally.failed.size(),
                tally.failed.size() == 1 ? "" : "s");
        for (const auto &f : tally.failed) fprintf(stderr, "  %s\n", f.second.c_str());
        return 1;
    }
    return 0;
}
