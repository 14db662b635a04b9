/*
 * The --out directory of a run; see out_dir.h.
 */
#include "tools/batch/out_dir.h"

#include "core/atomic_file.h"
#include "report/outbox.h"
#include "report/report_link.h"
#include "tools/batch/map_figure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A file of the run could be written there: probed as the writers open it. The
// refusal reads as the writer's own would (failure_text first, when it has one).
bool target_writable(const fs::path &target, const char *failure_text, FILE *messages) {
    // Opening the probe finds a missing or read-only folder before the model has run, not hours
    // later when the result is due.
    AtomicFile probe;
    std::string error;
    if (!atomic_file_open(&probe, target, &error)) {
        if (failure_text) fprintf(messages, "tsunami_batch: %s (%s)\n", failure_text, error.c_str());
        else fprintf(messages, "tsunami_batch: %s\n", error.c_str());
        return false;
    }
    // The probe is dropped, not committed, so a file already at the target keeps its contents.
    atomic_file_abandon(&probe);
    return true;
}

// Milliseconds are cut, not rounded: tv_sec 0 with tv_nsec 987654321 gives
// "1970-01-01T00:00:00.987Z".
std::string utc_text(const struct timespec &t) {
    struct tm tm;
    gmtime_r(&t.tv_sec, &tm);
    char buf[40];
    strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    char frac[16];
    snprintf(frac, sizeof frac, ".%03ldZ", t.tv_nsec / 1000000);
    return std::string(buf) + frac;
}

// Nanoseconds decide only when the seconds are equal, and equal times count as not before: a file
// stamped exactly at the start still belongs to the run.
bool not_before(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

// Callers add no quotes of their own around the result.
std::string json_text(const std::string &text) {
    std::string out;
    qorva_json_escape_append(out, text.c_str());
    return out;
}

}  // namespace

// Process 4321 gets "qorva_ws_outbox.jsonl.tmp-4321-0-setup". The name depends on the process id,
// so the run must set up, begin and abandon in the same process to reach the same file. The
// ".tmp-" in it also keeps it out of the list in run.json.
fs::path out_dir_setup_outbox(const std::string &out_dir) {
    return fs::path(out_dir) / (std::string(OUTBOX_FILE_NAME) + ".tmp-" + std::to_string((long)getpid()) + "-0-setup");
}

// Stops at the first target that fails, so one reason is printed. The map check comes first and
// applies to --out as well as --map, because --out also gets a map.png.
bool out_dir_check_targets(const BatchOptions &options, const TsunamiGrid *grid, FILE *messages) {
    std::string why;
    if ((!options.out_dir.empty() || !options.map_file.empty()) && !map_figure_possible(grid, &why)) {
        // The joined path is a temporary, but it lives until the fprintf call ends, so its c_str()
        // stays valid there.
        fprintf(messages, "tsunami_batch: cannot write %s: %s\n",
                options.map_file.empty() ? (fs::path(options.out_dir) / "map.png").c_str() : options.map_file.c_str(),
                why.c_str());
        return false;
    }
    if (!options.out_dir.empty()) {
        const fs::path dir = options.out_dir;
        for (const char *name : {"stations.csv", "fields.nc", "max_wave.png", "map.png", "timeseries.nc",
                                 "gauges.nc", "deformation.nc", OUTBOX_FILE_NAME, RUN_MARKER_NAME}) {
            std::string error;
            if (!atomic_file_target_ok(dir / name, &error)) {
                fprintf(messages, "tsunami_batch: %s\n", error.c_str());
                return false;
            }
        }
    }
    if (!options.map_file.empty() && !target_writable(options.map_file, nullptr, messages)) return false;
    if (!options.save_preset.empty() && !target_writable(options.save_preset, "Failed to save preset.", messages)) return false;
    if (!options.save_sources.empty() && !target_writable(options.save_sources, nullptr, messages)) return false;
    if (!options.figure_file.empty() && !target_writable(options.figure_file, "Failed to save finite-fault USGS-style PNG.", messages))
        return false;
    return true;
}

// The clock is read before anything is touched, because out_dir_finish compares file modification
// times with this value.
bool out_dir_begin(const BatchOptions &options, ReportLink *link, struct timespec *started, FILE *messages) {
    clock_gettime(CLOCK_REALTIME, started);
    if (!options.raw_dir.empty()) atomic_file_remove_stale(options.raw_dir);
    // A map drawn elsewhere leaves GMT's folder beside it when the run is killed.
    for (const std::string *file : {&options.map_file, &options.save_preset, &options.figure_file}) {
        if (file->empty()) continue;
        // A bare "map.png" has an empty parent path, which stands for the current directory;
        // "maps/a.png" gives "maps".
        const fs::path parent = fs::path(*file).parent_path();
        atomic_file_remove_stale(parent.empty() ? fs::path(".") : parent);
    }
    if (options.out_dir.empty()) return true;
    const fs::path dir = options.out_dir;
    // A marker that is already absent is the normal case for a new directory. Any other failure
    // stops here, before the old outbox is emptied, since the old marker would then vouch for a
    // mix of two runs.
    if (unlink((dir / RUN_MARKER_NAME).c_str()) != 0 && errno != ENOENT) {
        fprintf(messages, "tsunami_batch: cannot remove %s: %s\n", (dir / RUN_MARKER_NAME).c_str(), strerror(errno));
        return false;
    }
    atomic_file_remove_stale(dir);
    std::error_code ec;
    // The stale sweep is for processes that are gone; this one is still running, so its own set-up
    // file is removed by name.
    fs::remove(out_dir_setup_outbox(options.out_dir), ec);
    // The path must change before the truncation, or the previous run's lines would stay in the
    // real outbox.
    qorva_set_outbox_path(link, dir / OUTBOX_FILE_NAME);
    qorva_outbox_truncate(link);
    return true;
}

void out_dir_abandon_setup(const BatchOptions &options) {
    if (options.out_dir.empty()) return;
    std::error_code ec;
    // The error_code overload does not throw, and a file that was never created is no error.
    fs::remove(out_dir_setup_outbox(options.out_dir), ec);
}

// Call it once all writers are done: sizes are taken from the directory as it stands now. Without
// --out there is no marker to write and the result is true.
bool out_dir_finish(const BatchOptions &options, const struct timespec &started, long long steps, double model_s,
                    FILE *messages) {
    if (options.out_dir.empty()) return true;
    const fs::path dir = options.out_dir;
    struct timespec finished;
    clock_gettime(CLOCK_REALTIME, &finished);

    // The files this run wrote: those changed since it began, not older leftovers.
    std::vector<std::pair<std::string, long long>> files;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        struct stat st;
        if (name == RUN_MARKER_NAME || name.find(".tmp-") != std::string::npos) continue;
        // Subdirectories and other non-regular entries are left out, as is a file that vanishes
        // between the listing and the stat.
        if (stat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !not_before(st.st_mtim, started)) continue;
        files.emplace_back(name, (long long)st.st_size);
    }
    // Directory order is unspecified; sorting by name makes the list repeatable.
    std::sort(files.begin(), files.end());

    std::string json = "{\n  \"program\": \"tsunami_batch\",\n  \"complete\": true,\n";
    json += "  \"started_utc\": " + json_text(utc_text(started)) + ",\n";
    json += "  \"finished_utc\": " + json_text(utc_text(finished)) + ",\n";
    json += "  \"pid\": " + std::to_string((long)getpid()) + ",\n";
    json += "  \"data_file\": " + json_text(options.data_file) + ",\n  \"inputs\": [";
    for (size_t i = 0; i < options.inputs.size(); ++i)
        json += std::string(i ? ", " : "") + "{\"" + (options.inputs[i].preset ? "preset" : "sources") +
                "\": " + json_text(options.inputs[i].path) + "}";
    // The quick grid follows the other inputs, as it is laid down after them, and needs a leading
    // comma only when there are some.
    if (!options.quickff_file.empty())
        json += std::string(options.inputs.empty() ? "" : ", ") + "{\"quickff\": " + json_text(options.quickff_file) + "}";
    json += "],\n  \"steps\": " + std::to_string(steps) + ",\n";
    char hours[32];
    // Six significant digits: 21600 s gives 6, 5000 s gives 1.38889.
    snprintf(hours, sizeof hours, "%.6g", model_s / 3600.0);
    json += std::string("  \"model_hours\": ") + hours + ",\n  \"files\": [";
    for (size_t i = 0; i < files.size(); ++i)
        json += std::string(i ? "," : "") + "\n    {\"name\": " + json_text(files[i].first) +
                ", \"bytes\": " + std::to_string(files[i].second) + "}";
    json += "\n  ]\n}\n";
    std::string error;
    // If this write fails, the directory stays without the marker that out_dir_begin removed, and
    // so does not count as a complete run.
    if (!write_file_atomically(dir / RUN_MARKER_NAME, json.data(), json.size(), &error)) {
        fprintf(messages, "tsunami_batch: %s\n", error.c_str());
        return false;
    }
    return true;
}
