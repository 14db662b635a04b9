/*
 * Scenario ensembles; see ensemble.h.
 *
 * Index of this file:
 *   - reading the list (words, names, the options a line may hold)
 *   - one scenario from the start values, its log
 *   - the two tables
 *   - progress and the one-process runner
 */
#include "tools/batch/ensemble.h"

#include "core/atomic_file.h"
#include "core/input_file.h"
#include "core/zones.h"
#include "driver/driver.h"
#include "render/time_series.h"
#include "source/node_tune.h"
#include "source/undo.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Reading the list
// ---------------------------------------------------------------------------

constexpr size_t ENSEMBLE_NAME_MAX = 100;
// The error text in read_ensemble_file spells this limit out as 100000, and the one in parse_line
// spells out the name limit as 100, so a changed constant needs its message changed too.
constexpr size_t ENSEMBLE_LINE_MAX = 100000;

// Options a scenario line may hold; the rest are shared or choose where files go.
const char *const k_scenario_options[] = {
    "--sources", "--preset", "--quickff", "--at",    "--strike",      "--length",          "--width",
    "--hours",   "--steps",  "--clock",   "--start-delay", "--wave-speed", "--no-transmit-cap", "--timeseries",
    "--gauges",  "--origin-time", "--levels", "--isochrone-min", "--quake", "--quakeml", "--fault",
    "--fault-point", "--nodal-plane", "--scaling", "--rigidity", "--horizontal", "--kajiura",
    "--height-decay", "--coastal-absorption",
};
// Of those, the ones whose value is a file read by the run.
const char *const k_file_options[] = {"--sources", "--preset", "--quickff", "--gauges", "--quakeml", "--fault"};

// The lists are plain arrays without an end mark, so the caller passes the length. The match is on
// the whole word: "--hour" does not pass for "--hours".
bool in_list(const std::string &name, const char *const *list, size_t count) {
    for (size_t i = 0; i < count; i++)
        if (name == list[i]) return true;
    return false;
}

// Splits a line into words at blanks; "..." keeps blanks inside a word.
bool split_words(const std::string &line, std::vector<std::string> *words, std::string *error) {
    // Quotes may open and close inside a word: a"b c"d gives the one word ab cd. There is no
    // escape, so a word cannot contain a double quote.
    std::string word;
    bool in_word = false, quoted = false;
    for (char c : line) {
        if (quoted) {
            if (c == '"') quoted = false;
            else word += c;
        } else if (c == '"') {
            // Setting in_word here makes "" count as an empty word instead of vanishing.
            quoted = in_word = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            // '\r' counts as a blank, so a list with CRLF line ends gives the same words as one
            // with LF.
            if (in_word) words->push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quoted) {
        *error = "unterminated quote";
        return false;
    }
    // The last word has no blank after it to push it, so it is added here.
    if (in_word) words->push_back(word);
    return true;
}

// A name becomes a directory of OUT: letters, digits, '.', '_' and '-', starting with
// a letter or digit, so that no name can point anywhere else.
bool valid_name(const std::string &name) {
    if (name.empty() || name.size() > ENSEMBLE_NAME_MAX) return false;
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold for bytes above 127. Requiring a letter or digit first also rules out "." and "..".
    if (!isalnum((unsigned char)name[0])) return false;
    for (char c : name)
        if (!isalnum((unsigned char)c) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

bool parse_line(const BatchOptions &base, const fs::path &list_dir, const std::vector<std::string> &words,
                EnsembleScenario *scenario, std::string *error) {
    scenario->name = words[0];
    if (!valid_name(scenario->name)) {
        *error = "scenario name '" + scenario->name +
                 "' must be letters, digits, '.', '_' or '-' (starting with a letter or digit, at most 100)";
        return false;
    }
    // The ensemble's own files share OUT with the scenarios' directories.
    for (const char *taken : {"ensemble.csv", "ensemble_zones.csv", "logs"}) {
        if (scenario->name == taken) {
            *error = "scenario name '" + scenario->name + "' is taken by the ensemble's own " +
                     (scenario->name == "logs" ? "log directory" : "table");
            return false;
        }
    }
    std::vector<std::string> args = {"tsunami_batch", base.data_file};
    for (size_t i = 1; i < words.size(); i++) {
        const std::string &w = words[i];
        std::string name = w.substr(0, w.find('='));
        if (w.rfind("--", 0) == 0 && !in_list(name, k_scenario_options, std::size(k_scenario_options))) {
            *error = name + " is not a scenario option (shared options such as --threads and --coast-override "
                            "come from the command line)";
            return false;
        }
        if (w.rfind("--", 0) != 0 && (i == 1 || words[i - 1].rfind("--", 0) != 0)) {
            *error = "unexpected word '" + w + "'";
            return false;
        }
        args.push_back(w);
    }
    // File names relative to the list's directory, whichever way the value was given.
    for (size_t i = 2; i < args.size(); i++) {
        std::string name = args[i].substr(0, args[i].find('='));
        if (!in_list(name, k_file_options, std::size(k_file_options))) continue;
        std::string *value = nullptr;
        std::string joined;
        if (args[i].find('=') != std::string::npos) {
            joined = args[i].substr(args[i].find('=') + 1);
            value = &joined;
        } else if (i + 1 < args.size()) {
            value = &args[++i];
        }
        if (!value || value->empty()) continue;   // the parser says what is missing
        fs::path p(*value);
        if (p.is_relative()) *value = (list_dir / p).lexically_normal().string();
        if (!joined.empty()) args[i] = name + "=" + joined;
    }
    // Where the scenario writes, so that options needing --out (--timeseries, --gauges) parse.
    args.push_back("--out");
    args.push_back((fs::path(base.out_dir) / scenario->name).string());
    std::vector<const char *> argv;
    for (const std::string &a : args) argv.push_back(a.c_str());
    BatchOptions options;
    std::string parse_error;
    if (parse_batch_options((int)argv.size(), argv.data(), &options, &parse_error) != BATCH_PARSE_OK) {
        *error = parse_error.empty() ? "bad options" : parse_error;
        return false;
    }
    if (options.wall_clock) {
        *error = "--clock wall cannot be used in an ensemble: its runs would wait for the real clock";
        return false;
    }
    // The shared part of the command line.
    options.threads = base.threads;
    options.coast_override = base.coast_override;
    options.quiet = true;
    options.out_dir = (fs::path(base.out_dir) / scenario->name).string();
    scenario->options = options;
    return true;
}

// ---------------------------------------------------------------------------
// One scenario, its log
// ---------------------------------------------------------------------------

// The terminal's error stream, kept apart from fd 2, which a running scenario's log
// takes over: progress lines written from another thread while a scenario runs must
// not land in its log.
FILE *ensemble_console() {
    // The stream is made once, at the first call, and fd 2 must still be the terminal then. Called
    // first during a capture, it would copy the log's descriptor instead. If no copy can be made,
    // stderr itself is used.
    static FILE *console = [] {
        int fd = dup(2);
        FILE *f = fd >= 0 ? fdopen(fd, "w") : nullptr;
        if (f) setvbuf(f, nullptr, _IOLBF, 0);
        return f ? f : stderr;
    }();
    return console;
}

// The error stream of the process goes into a file while a scenario runs: its notes
// and messages are its log. The file appears under its name only when complete.
struct ErrorStreamCapture {
    int saved_fd = -1;
    AtomicFile file;

    bool begin(const fs::path &path) {
        fflush(stderr);
        if (!atomic_file_open(&file, path)) return false;
        saved_fd = dup(2);
        if (saved_fd < 0 || dup2(fileno(file.file), 2) < 0) {
            if (saved_fd >= 0) close(saved_fd);
            saved_fd = -1;
            atomic_file_abandon(&file);
            return false;
        }
        return true;
    }
    // False with *error when the log could not be written whole (a full disk).
    bool end(std::string *error) {
        if (saved_fd < 0) return false;
        fflush(stderr);
        dup2(saved_fd, 2);
        close(saved_fd);
        saved_fd = -1;
        return atomic_file_commit(&file, error);
    }
};

fs::path log_path(const EnsembleScenario &scenario) {
    // Undoes the step in parse_line that appended the name: with out_dir out/a1 the parent is out
    // and the log is out/logs/a1.log.
    return fs::path(scenario.options.out_dir).parent_path() / "logs" / (scenario.name + ".log");
}

// The last line of the log that says something, without the program's prefix.
std::string last_message(const fs::path &path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // Blank lines do not replace last, so empty lines at the end of a log do not hide the
        // message. A log that is missing or blank gives an empty string.
        if (!line.empty()) last = line;
    }
    const std::string prefix = "tsunami_batch: ";
    if (last.rfind(prefix, 0) == 0) last = last.substr(prefix.size());
    return last;
}

// Every setting, the sources, the undo history and the display back to the start.
void back_to_start_values() {
    program_settings_reset();
    source_undo_clear();
    node_tune_free_selection();
    time_series_free();
}

std::string csv_quoted(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        // A quote inside the text is doubled, as CSV readers expect: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...) {
    char buf[512];
    va_list args;
    va_start(args, fmt);
    // Output beyond 511 characters is cut off. Messages and zone names, which can have any length,
    // are therefore added by csv_quoted outside this function.
    vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

}  // namespace

bool read_ensemble_file(const BatchOptions &base, std::vector<EnsembleScenario> *scenarios, std::string *error) {
    const std::string &file = base.ensemble_file;
    std::string bytes;
    if (!input_file_read(file, INPUT_ENSEMBLE_LIST, &bytes, error)) return false;
    const fs::path list_dir = fs::path(file).parent_path();
    std::set<std::string> names;
    InputLines lines(bytes, ENSEMBLE_LINE_MAX + 1);
    std::string_view piece;
    bool cut = false;
    std::string line;
    int line_no = 0;
    while (lines.next(&piece, &cut)) {
        ++line_no;
        auto fail = [&](const std::string &why) {
            *error = file + ":" + std::to_string(line_no) + ": " + why;
            return false;
        };
        if (cut) return fail("line longer than 100000 characters");
        line.assign(piece);
        // A byte-order mark some editors put first is no part of the first word.
        if (line_no == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        if (line.find('\0') != std::string::npos) return fail("not a text line");
        std::vector<std::string> words;
        std::string why;
        if (!split_words(line, &words, &why)) return fail(why);
        if (words.empty() || words[0][0] == '#') continue;
        EnsembleScenario scenario;
        scenario.line_no = line_no;
        if (!parse_line(base, list_dir, words, &scenario, &why)) return fail(why);
        if (!names.insert(scenario.name).second) return fail("scenario name '" + scenario.name + "' is used twice");
        scenarios->push_back(scenario);
    }
    if (scenarios->empty()) {
        *error = file + ": no scenarios (expected lines of NAME [--sources FILE] [--hours H] ...)";
        return false;
    }
    return true;
}

// Every scenario allocates and frees the grid-sized arrays again (a few megabytes each).
// The C library raises its threshold for mapping such blocks after the first is freed,
// so later ones come from the heap, which fragments: a one-process ensemble grew by 2 MB
// a scenario (150 to 320 MB over 150 scenarios). A fixed threshold keeps them mapped and
// given back on free: flat at about 130 MB.
void keep_large_blocks_mapped() {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

EnsembleRows run_ensemble_scenario(const EnsembleScenario &scenario, bool side_by_side) {
    keep_large_blocks_mapped();
    if (!side_by_side) back_to_start_values();
    const fs::path log = log_path(scenario);
    std::error_code ec;
    fs::create_directories(log.parent_path(), ec);

    // One after another, the process's error stream is the scenario's log, so that
    // whatever a library prints lands there too. Side by side, each scenario writes its
    // messages into a log of its own (a library's own lines then reach the terminal).
    ScenarioOutcome outcome;
    int code = 0;
    bool logged = false;
    std::string log_error;
    if (!side_by_side) {
        ErrorStreamCapture capture;
        bool captured = capture.begin(log);
        code = run_batch_scenario(scenario.options, &outcome);
        logged = captured && capture.end(&log_error);
    } else {
        AtomicFile file;
        if (atomic_file_open(&file, log, &log_error)) {
            code = run_batch_scenario(scenario.options, &outcome, file.file);
            logged = atomic_file_commit(&file, &log_error);
        } else {
            code = run_batch_scenario(scenario.options, &outcome, ensemble_console());
        }
    }
    if (!logged) {
        // Without its log a failure would lose its message: the terminal hears of it.
        if (log_error.empty()) log_error = "cannot write " + log.string();
        fprintf(ensemble_console(), "tsunami_batch: scenario %s: %s\n", scenario.name.c_str(), log_error.c_str());
    }

    EnsembleRows rows;
    rows.ok = code == 0;
    if (!rows.ok) {
        std::string message = logged ? last_message(log) : std::string();
        if (message.empty()) message = "failed with exit code " + std::to_string(code);
        if (!logged) message += " (its log could not be written: " + log_error + ")";
        rows.summary = scenario.name + ",failed,,,,,,,," + csv_quoted(message) + "\n";
        return rows;
    }
    rows.summary = scenario.name + format(",ok,%.6g,%.3f,%.6g,%d,%d,%d,%d,\n", outcome.model_hours, outcome.wall_s,
                                          (double)outcome.highest_peak_m, outcome.highest_station,
                                          outcome.stations_reached, outcome.stations_enabled,
                                          outcome.first_arrival_s);
    for (int32_t id = 0; id < (int32_t)outcome.zones.size(); id++) {
        const ForecastZoneSummary &z = outcome.zones[id];
        if (!forecast_zone_is_reported(id) || z.station_count == 0) continue;
        rows.zones += scenario.name + format(",%d,", id) + csv_quoted(forecast_zone_name_from_id(id)) +
                      format(",%.6g,%d,%d\n", (double)z.peak, z.arrival, z.station_count);
    }
    return rows;
}

// The rows are joined as they come, each already ending in a newline. The second table is written
// only if the first succeeded; each file is replaced on its own.
bool write_ensemble_tables(const std::string &out_dir, const std::vector<EnsembleRows> &rows, std::string *error) {
    std::string summary =
        "scenario,status,model_hours,wall_s,max_station_height_m,max_station_no,stations_reached,"
        "stations_enabled,first_arrival_s,message\n";
    std::string zones = "scenario,forecast_zone_id,forecast_zone_name,max_height_m,arrival_s,station_count\n";
    for (const EnsembleRows &r : rows) {
        summary += r.summary;
        zones += r.zones;
    }
    return write_file_atomically(fs::path(out_dir) / "ensemble.csv", summary.data(), summary.size(), error) &&
           write_file_atomically(fs::path(out_dir) / "ensemble_zones.csv", zones.data(), zones.size(), error);
}

// ---------------------------------------------------------------------------
// Progress and the one-process runner
// ---------------------------------------------------------------------------

static double now_s() {
    // The steady clock has no meaningful zero, so only differences are useful, but it does not
    // jump when the system time is set.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ensemble_progress_begin(EnsembleProgress *progress, size_t total, bool quiet) {
    ensemble_console();   // before any scenario takes over the error stream
    progress->total = total;
    progress->done = 0;
    progress->start_s = now_s();
    progress->quiet = quiet;
}

void ensemble_progress_step(EnsembleProgress *progress, const std::string &name, bool ok) {
    // Counted even when quiet, so done stays right whether or not lines are printed.
    progress->done++;
    if (progress->quiet) return;
    const double elapsed = now_s() - progress->start_s;
    const double per_minute = elapsed > 0.0 ? progress->done * 60.0 / elapsed : 0.0;
    // The mean time per finished scenario times the number left: 3 of 12 done after 90 s gives 30
    // s each, 270 s left, shown as 4m 30s, at 2.00 scenarios/min.
    const double left_s = progress->done > 0 ? elapsed / progress->done * (progress->total - progress->done) : 0.0;
    fprintf(ensemble_console(), "tsunami_batch: ensemble %zu of %zu done (%s %s), %.2f scenarios/min, about %dm %02ds left\n",
            progress->done, progress->total, name.c_str(), ok ? "ok" : "FAILED", per_minute, (int)left_s / 60,
            (int)left_s % 60);
}

int ensemble_prepare(const BatchOptions &options, std::vector<EnsembleScenario> *scenarios) {
    std::string error;
    if (options.out_dir.empty()) {
        fprintf(stderr, "tsunami_batch: --ensemble needs --out DIR for the scenarios' files and tables\n");
        return 2;
    }
    if (!options.sources.empty() || !options.raw_dir.empty()) {
        fprintf(stderr, "tsunami_batch: --ensemble takes the scenarios from its list: no --sources or --raw\n");
        return 2;
    }
    // The list is checked before the output directory is made, so a bad list leaves no new
    // directory behind.
    if (!read_ensemble_file(options, scenarios, &error)) {
        fprintf(stderr, "tsunami_batch: %s\n", error.c_str());
        return 2;
    }
    std::error_code ec;
    fs::create_directories(options.out_dir, ec);
    // create_directories reports no error for a directory that already exists, so write permission
    // is tested here rather than found missing after the first long run.
    if (ec || !fs::is_directory(options.out_dir) || access(options.out_dir.c_str(), W_OK) != 0) {
        fprintf(stderr, "tsunami_batch: cannot write into %s: %s\n", options.out_dir.c_str(),
                ec ? ec.message().c_str() : std::strerror(errno ? errno : ENOTDIR));
        return 1;
    }
    return 0;
}

int run_ensemble(const BatchOptions &options) {
    std::vector<EnsembleScenario> scenarios;
    if (int code = ensemble_prepare(options, &scenarios)) return code;

    EnsembleProgress progress;
    ensemble_progress_begin(&progress, scenarios.size(), options.quiet);
    std::vector<EnsembleRows> rows(scenarios.size());
    int failed = 0;
    const size_t jobs = std::min(scenarios.size(), (size_t)std::max(1, options.jobs));
    if (jobs <= 1) {
        for (size_t i = 0; i < scenarios.size(); i++) {
            rows[i] = run_ensemble_scenario(scenarios[i], false);
            failed += rows[i].ok ? 0 : 1;
            ensemble_progress_step(&progress, scenarios[i].name, rows[i].ok);
        }
    } else {
        // Each thread takes the next scenario of the list; the tables keep the list's order.
        keep_large_blocks_mapped();
        std::atomic<size_t> next{0};
        std::mutex done;
        auto worker = [&] {
            for (size_t i = next++; i < scenarios.size(); i = next++) {
                EnsembleRows r = run_ensemble_scenario(scenarios[i], true);
                std::lock_guard<std::mutex> lock(done);
                failed += r.ok ? 0 : 1;
                ensemble_progress_step(&progress, scenarios[i].name, r.ok);
                rows[i] = std::move(r);
            }
        };
        std::vector<std::thread> threads;
        for (size_t k = 0; k < jobs; k++) threads.emplace_back(worker);
        for (std::thread &t : threads) t.join();
    }
    std::string error;
    if (!write_ensemble_tables(options.out_dir, rows, &error)) {
        fprintf(stderr, "tsunami_batch: %s\n", error.c_str());
        return 1;
    }
    printf("Ensemble: %zu scenario(s), %d failed; tables in %s\n", scenarios.size(), failed,
           (fs::path(options.out_dir) / "ensemble.csv").c_str());
    return failed ? 1 : 0;
}
