/*
 * The Python module `tsunami`: grids and scenario runs as Python objects, results as
 * NumPy arrays that look into the model's own memory.
 *
 * A run is the batch runner's scenario (tools/batch/scenario.h) held open between
 * steps: the same set-up, the same step loop and the same result writers, so a run
 * made here and `tsunami_batch` with the same inputs give the same bits. Each run owns
 * its scenario (grid, run, report link, messages), so any number are open at once and
 * step side by side from Python threads: steps run with the GIL released.
 */
#include "core/run.h"
#include "core/grid.h"
#include "core/projection.h"
#include "core/sim.h"
#include "driver/driver.h"
#include "tools/batch/fields_netcdf.h"
#include "tools/batch/options.h"
#include "tools/batch/out_dir.h"
#include "tools/batch/scenario.h"
#include "core/atomic_file.h"
#include "core/gauges.h"
#include "report/outbox.h"
#include "report/report_link.h"
#include "quake/request.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace py = pybind11;
namespace fs = std::filesystem;

namespace {

// While alive, the error stream is kept in a file, so that what a loader says reaches
// the Python exception.
// A run's messages: the scenario writes them into this file instead of the error
// stream, so runs on several threads each keep their own.
class RunMessages {
public:
    // tmpfile makes a file without a lasting name that vanishes when closed. If it fails, file_ is
    // null: stream() falls back to the error stream and take() returns nothing, so exceptions then
    // carry their general text.
    RunMessages() : file_(tmpfile()) {}
    ~RunMessages() {
        if (file_) fclose(file_);
    }
    // The object owns the FILE, and a copy would close it a second time.
    RunMessages(const RunMessages &) = delete;
    RunMessages &operator=(const RunMessages &) = delete;
    FILE *stream() { return file_ ? file_ : stderr; }
    // Everything written since the last call, and the file emptied.
    std::string take() {
        std::string out;
        if (!file_) return out;
        // C requires a flush or a repositioning between writing and reading the same stream.
        fflush(file_);
        rewind(file_);
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
        // ftruncate does not move the file position. Without this rewind the next message would be
        // written at the old offset, and the gap before it would read back as zero bytes.
        rewind(file_);
        if (ftruncate(fileno(file_), 0) != 0) {}
        return out;
    }

private:
    FILE *file_;
};

// The batch runner's messages without its program-name prefix, one line each.
std::string clean_messages(const std::string &text) {
    // Example: "tsunami_batch: bad row", an empty line and "tsunami_batch: stopped" become "bad
    // row" and "stopped" on two lines. There is no newline at the end, so the result can serve as
    // an exception text, and an empty result tells the caller to use its own wording.
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        const std::string prefix = "tsunami_batch: ";
        // Only a prefix at the very start is cut; the same words inside a message stay.
        if (line.rfind(prefix, 0) == 0) line = line.substr(prefix.size());
        if (line.empty()) continue;
        out += (out.empty() ? "" : "\n") + line;
    }
    return out;
}

// Needs the GIL, as it sets Python's error indicator. Code that runs with the GIL released
// therefore returns a flag and a text, and the caller raises after the release block has ended.
[[noreturn]] void raise(PyObject *type, const std::string &text) {
    PyErr_SetString(type, text.c_str());
    throw py::error_already_set();
}

// A path argument: str or os.PathLike; what kind names it in messages.
std::string path_argument(const py::handle &value, const char *what) {
    py::module_ os = py::module_::import("os");
    if (!py::isinstance<py::str>(value) && !py::hasattr(value, "__fspath__"))
        raise(PyExc_TypeError, std::string(what) + " must be a path (str or os.PathLike), not " +
                                   std::string(py::str(value.get_type().attr("__name__"))));
    // os.fspath returns a str unchanged and asks other objects for their __fspath__, so pathlib
    // paths work like plain strings.
    return py::str(os.attr("fspath")(value));
}

std::string existing_file(const py::handle &value, const char *what) {
    std::string path = path_argument(value, what);
    std::error_code ec;
    // The error_code overloads keep std::filesystem from throwing its own exception. A path that
    // cannot be examined counts as not found.
    if (!fs::exists(path, ec)) raise(PyExc_FileNotFoundError, std::string(what) + " not found: " + path);
    if (fs::is_directory(path, ec)) raise(PyExc_ValueError, std::string(what) + " is a directory: " + path);
    return path;
}

// A read-only array over memory that owner keeps alive.
template <typename T>
py::array readonly_view(const T *data, std::vector<py::ssize_t> shape, std::vector<py::ssize_t> strides,
                        py::handle owner) {
    // Given an owner, pybind11 makes the array over data itself instead of copying, and the array
    // holds a reference to owner for as long as it lives. Strides are in bytes.
    py::array_t<T> a(shape, strides, data, owner);
    // An array over foreign memory starts out writable here, so the flag is taken away afterwards;
    // otherwise Python code could change the model state through a view.
    py::detail::array_proxy(a.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return a;
}

template <typename T>
py::array readonly_copy(std::vector<T> values) {
    // The array has memory of its own. It is not counted by a ViewKeeper, so it neither holds up
    // close() nor changes with later steps.
    py::array_t<T> a((py::ssize_t)values.size());
    std::copy(values.begin(), values.end(), a.mutable_data());
    py::detail::array_proxy(a.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return a;
}

// ---- Grid -----------------------------------------------------------------------

class Grid {
public:
    explicit Grid(std::string path) : path_(std::move(path)) {}
    ~Grid() { free_grid_data(&grid_); }
    // grid_ holds pointers that the destructor frees, and a copied Grid would free them again.
    Grid(const Grid &) = delete;
    Grid &operator=(const Grid &) = delete;

    void load() {
        std::string error;
        // Failure is recognised by the error text, not by the returned grid. grid_ is then reset,
        // so the destructor works on an empty grid.
        grid_ = load_grid_data(path_.c_str(), &error);
        if (!error.empty()) {
            grid_ = TsunamiGrid{};
            throw std::invalid_argument(path_ + ": cannot load the grid file: " + error);
        }
    }

    const std::string &path() const { return path_; }
    const TsunamiGrid &grid() const { return grid_; }

private:
    std::string path_;
    TsunamiGrid grid_;
};

std::shared_ptr<Grid> load_grid(const py::object &path_value) {
    std::string path = existing_file(path_value, "grid file");
    // The object is held by shared_ptr from the start, the holder its Python class is bound with.
    // The loader's invalid_argument becomes a ValueError with the same text.
    auto grid = std::make_shared<Grid>(path);
    try {
        grid->load();
    } catch (const std::invalid_argument &e) {
        raise(PyExc_ValueError, e.what());
    }
    return grid;
}

py::array row_latitudes(const TsunamiGrid &grid) {
    std::vector<double> lat(grid.ny);
    // A whole row number is the centre of a cell, so no half cell is added. Mercator rows are
    // unevenly spaced in latitude, hence one value per row instead of a start and a step.
    for (uint32_t y = 0; y < grid.ny; ++y) lat[y] = projection_lat_deg_at_row(y, grid.refine);
    return readonly_copy(lat);
}

py::array column_longitudes(const TsunamiGrid &grid) {
    std::vector<double> lon(grid.nx);
    for (uint32_t x = 0; x < grid.nx; ++x) lon[x] = projection_lon_deg_at_col(x, grid.refine);
    return readonly_copy(lon);
}

// ---- Run ------------------------------------------------------------------------

// Views handed out by a run count here while alive, so close() never frees memory an
// array still shows.
struct ViewKeeper {
    // The counter is shared with the run, so it is valid whichever goes first. The destructor
    // lowers it before the members are released; dropping the reference to run may destroy the
    // Run, which by then has one view less.
    std::shared_ptr<std::atomic<int>> count;
    py::object run;
    ~ViewKeeper() { --*count; }
};

// The constructor gathers options_, makes a work directory and sets the scenario up; open_ turns
// true only when all of that succeeded. Work on the scenario takes lock_, and the long calls
// release the GIL meanwhile. close_run or the destructor tears the scenario down once. Arrays over
// model memory keep the Run alive and counted, so neither can free memory still shown.
class Run {
public:
    Run(py::object grid, py::object sources, py::object preset, py::object quickff, py::object at,
        py::object strike, py::object quake, py::object quakeml, py::object fault, py::object gauges,
        std::string wave_speed, int threads, bool transmit_cap) {
        // Only the path of a Grid goes to the scenario, not its loaded data. The Python object is
        // kept in grid_object_ all the same.
        if (py::isinstance<Grid>(grid)) options_.data_file = grid.cast<std::shared_ptr<Grid>>()->path();
        else options_.data_file = existing_file(grid, "grid file");
        grid_object_ = grid;

        // mkdtemp writes the chosen name over the X characters, so the template must be a writable
        // array and not a string literal. The directory holds the outbox, the sources file made
        // from an array and the fields.nc of to_xarray.
        char dir_template[] = "/tmp/tsunami-run-XXXXXX";
        if (!mkdtemp(dir_template)) raise(PyExc_OSError, std::string("cannot make a work directory: ") + strerror(errno));
        work_dir_ = dir_template;
        options_.outbox_file = (fs::path(work_dir_) / OUTBOX_FILE_NAME).string();

        // When a constructor throws, the destructor of Run does not run, so the work directory has
        // to be removed here. The failed set-up below cleans up by hand for the same reason.
        try {
            read_arguments(sources, preset, quickff, at, strike, gauges, wave_speed, threads, transmit_cap);
            read_quake_arguments(quake, quakeml, fault);
        } catch (...) {
            remove_work_dir();
            throw;
        }
        options_.quiet = true;
        options_.command_line = "tsunami.Run (Python module) on " + options_.data_file;

        std::lock_guard<std::mutex> lock(lock_);
        // The scenario keeps this pointer and goes on writing to it after set-up, so the stream
        // has to last as long as the scenario.
        scenario_.messages = messages_.stream();
        bool ready = false;
        {
            py::gil_scoped_release unlocked;
            ready = batch_scenario_set_up(&scenario_, options_);
        }
        // The messages are taken after a successful set-up too. Left in the file, they would turn
        // up in the exception of a later failing write().
        const std::string messages = clean_messages(messages_.take());
        if (!ready) {
            batch_scenario_tear_down(&scenario_);
            remove_work_dir();
            raise(PyExc_ValueError, messages.empty() ? std::string("the scenario could not be set up") : messages);
        }
        open_ = true;
    }

    // Each view holds a reference to the Python Run through its ViewKeeper, so by the time this
    // runs no view is left and the memory can go. After close() the call finds nothing more to
    // free.
    ~Run() {
        std::lock_guard<std::mutex> lock(lock_);
        release_locked();
    }

    long long step(long long n) {
        if (n < 0) raise(PyExc_ValueError, "n must be a number of steps >= 0, got " + std::to_string(n));
        // Comes before the GIL is released because it raises a Python exception.
        check_open();
        long long done;
        {
            // The order of these two matters. Leaving the block gives up lock_ first and takes the
            // GIL back afterwards, so a thread that waits for lock_ while holding the GIL, as
            // gauge_series does, gets the lock and both go on. The other way round the two threads
            // could wait for each other for ever.
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> lock(lock_);
            done = batch_scenario_advance(&scenario_, n, nullptr);
        }
        // Updated with the GIL held again, so concurrent step calls do not lose counts. done is
        // added and not n, because the advance may stop early.
        steps_ += done;
        return done;
    }

    long long run_for(py::object hours, py::object steps) {
        if (!hours.is_none() && !steps.is_none()) raise(PyExc_TypeError, "give hours or steps, not both");
        if (!steps.is_none()) return step(steps.cast<long long>());
        // A scratch set of options that carries only the duration; the conversion to steps is the
        // batch runner's own. hours=2 is 7200 s, which makes 480 steps of 15 s. With neither
        // argument it is 6 hours, 1440 steps.
        BatchOptions o;
        o.hours = hours.is_none() ? 6.0 : hours.cast<double>();
        if (!std::isfinite(o.hours) || o.hours < 0)
            raise(PyExc_ValueError, "hours must be a finite number >= 0, got " + std::string(py::str(hours)));
        o.hours_given = true;
        return step(batch_step_count(o));
    }

    int time_s() const {
        check_open();
        return run()->time_s;
    }
    long long steps() const { return steps_; }

    py::array eta(py::object self) {
        check_open();
        const TsunamiSim &s = run()->sim;
        // The height field has a border of pad cells and rows of pw elements. The view starts at
        // row pad, column pad, and steps a whole padded row at a time. With pad = 1 and pw = 102
        // the first cell is element 103 and the row stride is 408 bytes.
        return readonly_view(s.eta + (size_t)s.pad * s.pw + s.pad, {(py::ssize_t)s.ny, (py::ssize_t)s.nx},
                             {(py::ssize_t)(s.pw * sizeof(float)), (py::ssize_t)sizeof(float)}, keeper(self));
    }
    py::array max_height(py::object self) {
        check_open();
        return stats_view(run()->sim.max, self);
    }
    py::array arrival_s(py::object self) {
        check_open();
        return stats_view(run()->sim.arrival, self);
    }
    py::array station_peak_m(py::object self) {
        check_open();
        // Station arrays have one element per station and no spare row or border, so the view
        // starts at the first element.
        return readonly_view(run()->sim.station_peak, {(py::ssize_t)run()->grid->station_count},
                             {(py::ssize_t)sizeof(float)},
                             keeper(self));
    }
    py::array station_arrival_s(py::object self) {
        check_open();
        return readonly_view(run()->sim.station_arrival, {(py::ssize_t)run()->grid->station_count},
                             {(py::ssize_t)sizeof(int32_t)}, keeper(self));
    }

    py::dict gauge_series() {
        check_open();
        // lock_ keeps a step on another thread from adding samples while the vectors are read.
        std::lock_guard<std::mutex> lock(lock_);
        py::dict out;
        const GaugeSet &set = run()->gauges;
        const size_t n = set.gauges.size();
        for (size_t g = 0; g < n; ++g) {
            std::vector<float> eta(set.times_s.size());
            // Samples are stored time by time, with all n gauges of one time together. With 3
            // gauges, gauge 1 at sample 2 is element 2 * 3 + 1 = 7. When two gauges have the same
            // name, the later one replaces the earlier in the dict.
            for (size_t t = 0; t < set.times_s.size(); ++t) eta[t] = set.eta_m[t * n + g];
            out[py::str(set.gauges[g].name)] = readonly_copy(eta);
        }
        return out;
    }
    py::array gauge_times_s() {
        check_open();
        std::lock_guard<std::mutex> lock(lock_);
        const GaugeSet &set = run()->gauges;
        // Entry t is the time of entry t in each array of gauge_series, as long as no step was
        // taken between the two calls.
        return readonly_copy(std::vector<int32_t>(set.times_s.begin(), set.times_s.end()));
    }

    py::object to_xarray() {
        check_open();
        py::module_ xr;
        // xarray is looked for before anything is written, so a missing package costs no file
        // work.
        try {
            xr = py::module_::import("xarray");
        } catch (py::error_already_set &) {
            raise(PyExc_ImportError, "Run.to_xarray needs xarray (and netCDF4 to read the fields): install "
                                     "python3-xarray and python3-netcdf4, or pip install xarray netCDF4");
        }
        const fs::path path = fs::path(work_dir_) / "fields.nc";
        std::string error;
        bool written;
        {
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> lock(lock_);
            BatchLibraryLock library;
            // The file gets the bare state at this moment: lock_ is held until it is complete, so
            // no step of this run can mix two times in it.
            const ScenarioRun *r = run();
            written = write_fields_netcdf(path, r->grid, &r->sim, r->time_s, &error, batch_fields_provenance(options_));
        }
        if (!written) raise(PyExc_OSError, error);
        // load_dataset reads all the data into memory and closes the file, so the file can be
        // deleted right after. A lazily opened dataset would still need it.
        py::object ds = xr.attr("load_dataset")(path.string());
        std::error_code ec;
        fs::remove(path, ec);
        return ds;
    }

    void write(const py::object &out_value) {
        check_open();
        // A copy is changed, so the run's own options keep the work directory's outbox and several
        // write() calls to different directories are possible.
        BatchOptions o = options_;
        o.out_dir = path_argument(out_value, "out_dir");
        o.outbox_file.clear();
        std::string messages;
        bool ok = false;
        {
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> lock(lock_);
            ok = write_out_dir(o);
            // write_out_dir hands the report link to out_dir_begin. Here the link is pointed back
            // at the run's own outbox, after a failure as well, so that the run carries on with
            // that file and a later write() can copy it again.
            qorva_set_outbox_path(batch_scenario_report_link(&scenario_), options_.outbox_file);
            messages = clean_messages(messages_.take());
        }
        if (!ok) raise(PyExc_OSError, messages.empty() ? "cannot write " + o.out_dir : messages);
    }

    void close_run() {
        // views_ is null until the first view is made. The count drops when NumPy frees an array,
        // and a slice keeps its base array alive, so it counts as well. A second close_run on a
        // closed run does no harm, as release_locked looks at open_.
        if (views_ && *views_ > 0)
            raise(PyExc_RuntimeError, std::to_string(views_->load()) + " array(s) still show this run's memory: "
                                      "del them (or copy them) before close()");
        std::lock_guard<std::mutex> lock(lock_);
        release_locked();
    }

    bool is_open() const { return open_; }

private:
    void read_arguments(py::object sources, py::object preset, py::object quickff, py::object at, py::object strike,
                        py::object gauges, const std::string &wave_speed, int threads, bool transmit_cap) {
        if (!sources.is_none()) {
            // A str or path object is one file, a list or tuple of nothing but paths is several
            // files, and anything else is taken as rows of numbers. An empty list is not all
            // paths, so it goes to add_sources_array and is refused there for its shape.
            if (py::isinstance<py::str>(sources) || py::hasattr(sources, "__fspath__")) {
                add_sources_file(existing_file(sources, "sources file"));
            } else if (py::isinstance<py::list>(sources) || py::isinstance<py::tuple>(sources)) {
                bool all_paths = py::len(sources) > 0;
                for (py::handle item : sources)
                    all_paths = all_paths && (py::isinstance<py::str>(item) || py::hasattr(item, "__fspath__"));
                if (all_paths) {
                    for (py::handle item : sources) add_sources_file(existing_file(item, "sources file"));
                } else {
                    add_sources_array(sources);
                }
            } else {
                add_sources_array(sources);
            }
        }
        if (!preset.is_none()) {
            // A single preset and a list of them take the same way from here. They join
            // options_.inputs after the sources, which were added above, and keep their order.
            std::vector<py::object> presets;
            if (py::isinstance<py::list>(preset) || py::isinstance<py::tuple>(preset))
                for (py::handle item : preset) presets.push_back(py::reinterpret_borrow<py::object>(item));
            else presets.push_back(preset);
            for (const py::object &p : presets) options_.inputs.push_back({true, existing_file(p, "preset file")});
        }
        if (!quickff.is_none()) {
            options_.quickff_file = existing_file(quickff, "quickff file");
            // quickff and at are required together: this line refuses the grid without a place,
            // the block below a place without a grid.
            if (at.is_none()) raise(PyExc_TypeError, "quickff needs at=(grid_x, grid_y), the cell of the rupture start");
        }
        if (!at.is_none()) {
            if (quickff.is_none()) raise(PyExc_TypeError, "at= places a quickff grid: give quickff= as well");
            std::vector<long long> xy;
            try {
                xy = at.cast<std::vector<long long>>();
            } catch (const py::cast_error &) {
                raise(PyExc_TypeError, "at must be a pair of grid cell numbers (grid_x, grid_y)");
            }
            // The upper limit comes from the casts to int below; a larger number would change its
            // value there. Whether the cell lies inside the grid is not tested here.
            if (xy.size() != 2 || xy[0] < 0 || xy[1] < 0 || xy[0] > INT32_MAX || xy[1] > INT32_MAX)
                raise(PyExc_ValueError, "at must be two grid cell numbers >= 0 (grid_x, grid_y)");
            options_.quickff_at_given = true;
            options_.quickff_at_x = (int)xy[0];
            options_.quickff_at_y = (int)xy[1];
        }
        if (!strike.is_none()) {
            if (quickff.is_none()) raise(PyExc_TypeError, "strike= turns a quickff grid: give quickff= as well");
            options_.strike_given = true;
            // A NaN or infinite angle converts to double without complaint, so it has to be
            // refused separately.
            options_.strike_deg = strike.cast<double>();
            if (!std::isfinite(options_.strike_deg)) raise(PyExc_ValueError, "strike must be a finite angle in degrees");
        }
        if (!gauges.is_none()) options_.gauges_file = existing_file(gauges, "gauges file");
        if (!wave_speed_mode_from_name(wave_speed.c_str(), &options_.wave_speed))
            raise(PyExc_ValueError, "wave_speed must be \"specified\" or \"physical\", got \"" + wave_speed + "\"");
        if (threads < 0) raise(PyExc_ValueError, "threads must be >= 0 (0: all cores), got " + std::to_string(threads));
        options_.threads = threads;
        // The Python argument says the opposite of the option: transmit_cap=True leaves the
        // 60-hour limit on.
        options_.no_transmit_cap = !transmit_cap;
    }

    // The earthquake, as tsunami_batch's --quake TEXT, --quakeml FILE and --fault FILE.
    void read_quake_arguments(py::object quake, py::object quakeml, py::object fault) {
        std::vector<std::string> given;
        // Each argument goes through the parser of the matching command-line option, so its text
        // rules and messages are the same as there. given collects the option names that were
        // used, for the joint check at the end.
        auto apply = [&](const char *name, const std::string &value) {
            std::string error;
            if (!quake_apply_option(name, value.c_str(), &options_.quake, &error)) raise(PyExc_ValueError, error);
            given.push_back(name);
        };
        if (!quake.is_none()) {
            if (!py::isinstance<py::str>(quake))
                raise(PyExc_TypeError, "quake must be a str such as \"lat=38.297,lon=142.373,depth=29,mw=9.1\" (as tsunami_batch --quake)");
            apply("--quake", quake.cast<std::string>());
        }
        if (!quakeml.is_none()) apply("--quakeml", existing_file(quakeml, "QuakeML file"));
        if (!fault.is_none()) apply("--fault", existing_file(fault, "finite-fault file"));
        // Without any earthquake argument there is no combination to check, and the defaults of
        // options_.quake stay.
        if (given.empty()) return;
        std::string error;
        if (!quake_check_options(options_.quake, given, &error)) raise(PyExc_ValueError, error);
    }

    void add_sources_file(const std::string &path) {
        // options_.inputs holds sources files (false) and presets (true) in one common order,
        // while options_.sources holds the sources files alone.
        options_.sources.push_back(path);
        options_.inputs.push_back({false, path});
    }

    // Rows of (grid_x, grid_y, height_m, delay_s) become a sources file of the work
    // directory, read by the same reader as every other sources file. Heights keep
    // every bit of their 32-bit value.
    void add_sources_array(const py::object &value) {
        py::array a;
        try {
            // ensure turns lists and other array-likes into an array and gives a null handle when
            // it cannot; the next test refuses that.
            a = py::array::ensure(value);
        } catch (...) {
        }
        // Object, text and bytes arrays are refused by kind before the conversion to double below.
        // That conversion is a forced one and could read a text such as "12" as a number.
        if (!a || a.dtype().kind() == 'O' || a.dtype().kind() == 'U' || a.dtype().kind() == 'S')
            raise(PyExc_TypeError, "sources must be a path, a list of paths or an array of rows "
                                   "(grid_x, grid_y, height_m, delay_s)");
        if (a.ndim() != 2 || a.shape(1) != 4) {
            std::string shape = py::str(a.attr("shape"));
            raise(PyExc_ValueError, "sources array must have shape (n, 4): rows of (grid_x, grid_y, height_m, "
                                    "delay_s); got shape " + shape);
        }
        if (a.shape(0) == 0) raise(PyExc_ValueError, "sources array has no rows");
        // Whatever the number type and memory layout of the input, this gives doubles in plain row
        // order. Grid numbers and delays within the limit below are exact in a double.
        py::array_t<double, py::array::c_style | py::array::forcecast> rows(a);
        auto r = rows.unchecked<2>();
        std::string text = "grid_x,grid_y,height_m,delay_s\n";
        for (py::ssize_t i = 0; i < r.shape(0); ++i) {
            const double x = r(i, 0), y = r(i, 1), h = r(i, 2), d = r(i, 3);
            // The limit of 2e9 lies under the largest 32-bit integer, 2147483647, and keeps the
            // cast to long long exact. 12.0 passes, 12.5 and NaN do not. Negative whole numbers
            // pass this test too.
            auto whole = [](double v) { return std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 2e9; };
            if (!whole(x) || !whole(y) || !whole(d))
                raise(PyExc_ValueError, "sources row " + std::to_string(i) +
                                            ": grid_x, grid_y and delay_s must be whole numbers");
            if (!std::isfinite(h)) raise(PyExc_ValueError, "sources row " + std::to_string(i) + ": height_m must be finite");
            char line[128];
            // The height is first rounded to 32 bits and then printed with nine significant
            // digits, which are enough to read any float back unchanged: 0.1 is written as
            // 0.100000001. The longest line takes about 50 characters, so the buffer is large
            // enough.
            snprintf(line, sizeof line, "%lld,%lld,%.9g,%lld\n", (long long)x, (long long)y, (double)(float)h,
                     (long long)d);
            text += line;
        }
        // The number of sources files so far makes the name, so the first array is
        // sources_array_0.csv. The file has to stay in the work directory until the set-up has
        // read it.
        const std::string path = (fs::path(work_dir_) / ("sources_array_" + std::to_string(options_.sources.size()) +
                                                         ".csv")).string();
        std::string error;
        if (!write_file_atomically(path, text.data(), text.size(), &error)) raise(PyExc_OSError, error);
        add_sources_file(path);
    }

    // What tsunami_batch --out does after its steps: the directory's marker removed
    // first, the result files, the outbox so far, the marker last.
    bool write_out_dir(const BatchOptions &o) {
        std::error_code ec;
        // A directory that already exists is no error here. A plain file of that name is caught by
        // the is_directory test.
        fs::create_directories(o.out_dir, ec);
        if (ec || !fs::is_directory(o.out_dir)) {
            fprintf(messages_.stream(), "cannot create directory %s: %s\n", o.out_dir.c_str(),
                    ec ? ec.message().c_str() : "not a directory");
            return false;
        }
        if (!out_dir_check_targets(o, run()->grid, messages_.stream())) return false;
        // The outbox is read into memory before out_dir_begin receives the report link, so the
        // copy holds what the run had reported up to this call. If the file does not exist yet,
        // the copy is empty.
        std::string outbox;
        {
            std::ifstream in(options_.outbox_file, std::ios::binary);
            std::stringstream buf;
            buf << in.rdbuf();
            outbox = buf.str();
        }
        struct timespec started;
        if (!out_dir_begin(o, batch_scenario_report_link(&scenario_), &started, messages_.stream())) return false;
        std::string error;
        if (!write_file_atomically(fs::path(o.out_dir) / OUTBOX_FILE_NAME, outbox.data(), outbox.size(), &error)) {
            fprintf(messages_.stream(), "%s\n", error.c_str());
            return false;
        }
        // The && keeps out_dir_finish from running when an output failed, so a directory with
        // missing results does not get the final marker. The reason is in messages_, from where
        // write() puts it into the OSError.
        return batch_scenario_write_outputs(&scenario_, o) &&
               out_dir_finish(o, started, steps_, run()->time_s, messages_.stream());
    }

    // The capsule returned here is the owner given to readonly_view. When NumPy drops the last
    // array that uses it, the capsule deletes the ViewKeeper, which lowers the count and releases
    // the run. The Run keeps no reference to its views, so no cycle arises. Called with the GIL
    // held, which also guards the making of views_.
    py::object keeper(py::object self) {
        if (!views_) views_ = std::make_shared<std::atomic<int>>(0);
        ++*views_;
        auto *k = new ViewKeeper{views_, self};
        return py::capsule(k, [](void *p) { delete static_cast<ViewKeeper *>(p); });
    }

    ScenarioRun *run() { return batch_scenario_run(&scenario_); }
    const ScenarioRun *run() const { return batch_scenario_run(const_cast<BatchScenario *>(&scenario_)); }

    template <typename T>
    py::array stats_view(const T *stats, py::object self) {
        const TsunamiSim &s = run()->sim;
        // The statistics arrays have one spare row of nx elements in front of the grid's cells and
        // no border at the sides, so the stride is nx and not pw as in eta. With nx = 100, row 0
        // starts at element 100.
        return readonly_view(stats + s.nx, {(py::ssize_t)s.ny, (py::ssize_t)s.nx},
                             {(py::ssize_t)(s.nx * sizeof(T)), (py::ssize_t)sizeof(T)}, keeper(self));
    }

    void check_open() const {
        if (!open_) raise(PyExc_RuntimeError, "this run is closed");
    }

    // The caller holds lock_. open_ makes sure the scenario is torn down once, whether by close(),
    // the destructor or both.
    void release_locked() {
        if (open_) {
            batch_scenario_tear_down(&scenario_);
            open_ = false;
        }
        remove_work_dir();
    }

    void remove_work_dir() {
        // The name is cleared after the removal, so further calls return here. Errors while
        // deleting are ignored, because the destructor uses this and must not throw.
        if (work_dir_.empty()) return;
        std::error_code ec;
        fs::remove_all(work_dir_, ec);
        work_dir_.clear();
    }

    // A run is a scenario of its own: runs on several Python threads step at once. The
    // lock keeps two threads from working on the same run at the same time.
    std::mutex lock_;
    BatchOptions options_;
    // Declared before scenario_, so it is destroyed after it: the scenario holds a pointer to this
    // stream.
    RunMessages messages_;
    BatchScenario scenario_;
    // A reference to the grid argument as given, either a Grid or a path.
    py::object grid_object_;
    std::string work_dir_;
    bool open_ = false;
    long long steps_ = 0;
    // Made by the first view. It is shared with each ViewKeeper, so a view's last access does not
    // depend on the Run's own member.
    std::shared_ptr<std::atomic<int>> views_;
};

// The keywords of Run(...), in the order of its signature.
constexpr const char *RUN_KEYWORDS[] = {"grid",  "sources", "preset", "quickff",    "at",      "strike",      "quake",
                                        "quakeml", "fault", "gauges", "wave_speed", "threads", "transmit_cap"};

// Run's second constructor overload, which pybind11 reaches only when a call fits the
// first one in no way: it says what does not fit (an unknown keyword, the grid missing
// or given twice, an argument of the wrong kind) rather than listing signatures.
[[noreturn]] void refuse_run_arguments(const py::args &args, const py::kwargs &kwargs) {
    // The checks below go from the most specific mistake to the general one, and the first that
    // fits raises. The list of accepted names is built from RUN_KEYWORDS, so the messages follow
    // that array.
    std::string accepted;
    for (const char *k : RUN_KEYWORDS) accepted += std::string(accepted.empty() ? "" : ", ") + k;
    auto type_name = [](const py::handle &v) { return std::string(py::str(v.get_type().attr("__name__"))); };
    for (auto item : kwargs) {
        const std::string key = py::str(item.first);
        // RUN_KEYWORDS has to match the py::arg names of the first constructor. A keyword added
        // only there would be called unexpected here as soon as another argument of the same call
        // is wrong.
        if (std::find(std::begin(RUN_KEYWORDS), std::end(RUN_KEYWORDS), key) == std::end(RUN_KEYWORDS))
            raise(PyExc_TypeError, "Run() got an unexpected keyword argument '" + key + "'; it accepts " + accepted);
    }
    if (args.size() > 1)
        raise(PyExc_TypeError, "Run() takes the grid as its only positional argument (" +
                                   std::to_string(args.size()) + " given); give the others by keyword: " + accepted);
    if (args.size() == 1 && kwargs.contains("grid")) raise(PyExc_TypeError, "Run() got the grid twice");
    if (args.size() == 0 && !kwargs.contains("grid"))
        raise(PyExc_TypeError, "Run() needs a grid: a Grid from load_grid or a grid file");
    // Only wave_speed, threads and transmit_cap have fixed C++ types in the first constructor. The
    // other arguments are taken as any object and checked inside Run, so a wrong kind among them
    // does not lead here.
    if (kwargs.contains("wave_speed") && !py::isinstance<py::str>(kwargs["wave_speed"]))
        raise(PyExc_TypeError, "wave_speed must be \"specified\" or \"physical\", not " + type_name(kwargs["wave_speed"]));
    // Accepts what Python can use as an index, so NumPy integers are not reported as a wrong kind.
    // A float such as 2.0 is.
    if (kwargs.contains("threads") && !PyIndex_Check(kwargs["threads"].ptr()))
        raise(PyExc_TypeError, "threads must be an int, not " + type_name(kwargs["threads"]));
    if (kwargs.contains("transmit_cap") && !py::isinstance<py::bool_>(kwargs["transmit_cap"]))
        raise(PyExc_TypeError, "transmit_cap must be True or False, not " + type_name(kwargs["transmit_cap"]));
    // Reached when no check above explains the refusal, for example with an integer too large for
    // threads. The function has to end in a raise, because its caller returns no Run.
    raise(PyExc_TypeError, "Run() arguments do not fit; it accepts " + accepted);
}

}  // namespace

PYBIND11_MODULE(tsunami, m) {
    m.doc() = R"(Tsunami scenarios from Python.

Load a grid with `load_grid`, start a scenario with `Run`, advance it with
`Run.step` or `Run.run`, and read the model's fields as read-only NumPy arrays
(`Run.eta`, `Run.max_height`, `Run.arrival_s`) or as an xarray Dataset
(`Run.to_xarray`). `Run.write` writes the files of ``tsunami_batch --out``.

Examples
--------
>>> import tsunami
>>> grid = tsunami.load_grid("data/tsunami_data.bin")
>>> run = tsunami.Run(grid, sources="data/examples/tohoku_megathrust.csv")
>>> run.run(hours=2)
480
>>> float(run.max_height.max())  # metres
)";

    m.attr("MODEL_STEP_S") = MODEL_STEP_S;

    // The shared_ptr holder is needed by the Run constructor, which casts a Grid argument to
    // std::shared_ptr<Grid>.
    py::class_<Grid, std::shared_ptr<Grid>>(m, "Grid", R"(A sea grid read from a grid file (read-only).

Cells are addressed ``[y, x]``: row 0 is the southern edge, column 0 the
western edge, on a Mercator raster. Create one with `load_grid`.
)")
        .def_property_readonly("path", [](const Grid &g) { return g.path(); }, "str: the grid file.")
        .def_property_readonly("nx", [](const Grid &g) { return g.grid().nx; }, "int: number of columns (x).")
        .def_property_readonly("ny", [](const Grid &g) { return g.grid().ny; }, "int: number of rows (y).")
        .def_property_readonly("shape", [](const Grid &g) { return py::make_tuple(g.grid().ny, g.grid().nx); },
                               "tuple of int: ``(ny, nx)``, the shape of every per-cell array.")
        .def_property_readonly("refine", [](const Grid &g) { return g.grid().refine; },
                               "int: cells per standard cell along each axis (1, or R for a grid built with "
                               "``tsunami_grid --refine R``).")
        .def_property_readonly("station_count", [](const Grid &g) { return g.grid().station_count; },
                               "int: coastal stations of the grid file (station number = index + 1).")
        .def_property_readonly("lat", [](const Grid &g) { return row_latitudes(g.grid()); },
                               "numpy.ndarray of float64, shape (ny,): latitude of each row's centre, degrees north.")
        .def_property_readonly("lon", [](const Grid &g) { return column_longitudes(g.grid()); },
                               "numpy.ndarray of float64, shape (nx,): longitude of each column's centre, degrees east.")
        .def_property_readonly(
            "depth",
            [](py::object self) {
                const TsunamiGrid &g = self.cast<const Grid &>().grid();
                // The owner is the Python Grid itself, so the array keeps the grid loaded. No
                // ViewKeeper is needed, since a Grid has no close() that could free the memory
                // earlier.
                return readonly_view(g.depth_m, {(py::ssize_t)g.ny, (py::ssize_t)g.nx},
                                     {(py::ssize_t)(g.nx * sizeof(float)), (py::ssize_t)sizeof(float)}, self);
            },
            "numpy.ndarray of float32, shape (ny, nx): water depth in metres as read; <= 0 or NaN is dry.")
        .def_property_readonly(
            "land",
            [](py::object self) {
                const TsunamiGrid &g = self.cast<const Grid &>().grid();
                // One byte per cell, so the row stride is simply nx.
                return readonly_view(g.base_land, {(py::ssize_t)g.ny, (py::ssize_t)g.nx},
                                     {(py::ssize_t)g.nx, (py::ssize_t)1}, self);
            },
            "numpy.ndarray of uint8, shape (ny, nx): 1 where the grid file says dry.")
        .def_property_readonly(
            "station_x",
            [](const Grid &g) {
                std::vector<int32_t> v;
                // A station's cell is stored as row * nx + column. With nx = 100, cell 305 gives
                // column 5 here and row 3 in station_y.
                for (uint32_t i = 0; i < g.grid().station_count; ++i) v.push_back(g.grid().station_cell[i] % (int32_t)g.grid().nx);
                return readonly_copy(v);
            },
            "numpy.ndarray of int32, shape (station_count,): column of each station's cell.")
        .def_property_readonly(
            "station_y",
            [](const Grid &g) {
                std::vector<int32_t> v;
                for (uint32_t i = 0; i < g.grid().station_count; ++i) v.push_back(g.grid().station_cell[i] / (int32_t)g.grid().nx);
                return readonly_copy(v);
            },
            "numpy.ndarray of int32, shape (station_count,): row of each station's cell.")
        .def_property_readonly(
            "station_zone",
            [](const Grid &g) {
                const TsunamiGrid &t = g.grid();
                return readonly_copy(std::vector<int32_t>(t.station_zone, t.station_zone + t.station_count));
            },
            "numpy.ndarray of int32, shape (station_count,): forecast zone id of each station.")
        .def_property_readonly(
            "station_enabled",
            [](const Grid &g) {
                const TsunamiGrid &t = g.grid();
                std::vector<uint8_t> v;
                // Any flag other than zero becomes 1, so the array can serve as a mask after a
                // conversion to bool.
                for (uint32_t i = 0; i < t.station_count; ++i) v.push_back(t.station_flag[i] != 0);
                return readonly_copy(v);
            },
            "numpy.ndarray of uint8, shape (station_count,): 1 for stations in use.")
        .def("__repr__", [](const Grid &g) {
            return "<tsunami.Grid " + g.path() + ": " + std::to_string(g.grid().nx) + " x " +
                   std::to_string(g.grid().ny) + " cells, " +
                   (g.grid().refine > 1 ? "refined " + std::to_string(g.grid().refine) + " times, " : "") +
                   std::to_string(g.grid().station_count) + " stations>";
        });

    m.def("load_grid", &load_grid, py::arg("path"), R"(Read a grid file.

Parameters
----------
path : str or os.PathLike
    A grid file (``tsunami_data.bin``, or one made by ``tsunami_grid``).

Returns
-------
Grid

Raises
------
FileNotFoundError
    When there is no file at `path`.
ValueError
    When the file is not a grid file; the text says what the loader found.
)");

    py::class_<Run>(m, "Run", R"(One scenario: a grid, its sources and the model state as it advances.

The model starts at time 0 with the sources applied; `step` and `run` advance it
in steps of 15 model seconds. Results equal ``tsunami_batch`` with the same
inputs bit for bit, whatever `threads` is. Runs are independent: several may be
open at once, and steps release the GIL, so runs advanced from several Python
threads step at the same time (give each ``threads=1`` to keep them off the shared
worker pool).

Parameters
----------
grid : Grid or str or os.PathLike
    The grid (from `load_grid`) or a grid file.
sources : str or os.PathLike or list of them or array_like, optional
    Sources files (``grid_x,grid_y,height_m,delay_s`` CSV), loaded in order, or
    an array of shape (n, 4) with rows ``(grid_x, grid_y, height_m, delay_s)``:
    grid cell column and row, initial sea-surface height in metres, delay in
    model seconds.
preset : str or os.PathLike or list of them, optional
    Preset files (sources and settings), loaded after `sources`.
quickff : str or os.PathLike, optional
    A finite-fault grid CSV placed as the editor places it; needs `at`.
at : tuple of (int, int), optional
    ``(grid_x, grid_y)``: the grid cell of the rupture start for `quickff`.
strike : float, optional
    Fault strike for `quickff`, degrees clockwise from north.
quake : str, optional
    An earthquake as ``tsunami_batch --quake`` takes it (see its ``--help``),
    laid down after the other sources.
quakeml : str or os.PathLike, optional
    A QuakeML event file (``--quakeml``).
fault : str or os.PathLike, optional
    A finite-fault file of subfaults (``--fault``).
gauges : str or os.PathLike, optional
    A gauge CSV (``name,lat,lon``); each gauge's sea level is recorded at
    t = 0 and after every step (`gauge_series`).
wave_speed : {"specified", "physical"}, default "physical"
    "specified" is the model's own coupling; "physical" corrects the wave
    speed on the sphere.
threads : int, default 0
    Wave step threads; 0 uses all cores. Results do not depend on it.
transmit_cap : bool, default True
    Stop at 60 model hours, as ``tsunami_batch`` does without
    ``--no-transmit-cap``.

Raises
------
FileNotFoundError
    A named file does not exist.
TypeError
    An argument of the wrong kind (also an unknown keyword).
ValueError
    A bad value, or an input the loaders refused (their message).
RuntimeError
    Another Run is open in this process.
)")
        .def(py::init<py::object, py::object, py::object, py::object, py::object, py::object, py::object, py::object,
                      py::object, py::object, std::string, int, bool>(),
             py::arg("grid"), py::kw_only(), py::arg("sources") = py::none(), py::arg("preset") = py::none(),
             py::arg("quickff") = py::none(), py::arg("at") = py::none(), py::arg("strike") = py::none(),
             py::arg("quake") = py::none(), py::arg("quakeml") = py::none(), py::arg("fault") = py::none(),
             py::arg("gauges") = py::none(), py::arg("wave_speed") = wave_speed_mode_name(WAVE_SPEED_DEFAULT), py::arg("threads") = 0,
             py::arg("transmit_cap") = true)
        .def(py::init([](const py::args &args, const py::kwargs &kwargs) -> Run * { refuse_run_arguments(args, kwargs); }),
             "Any call that fits the signature above in no way: a TypeError that says what does not fit.")
        .def("step", &Run::step, py::arg("n") = 1, R"(Advance the model by `n` steps of 15 model seconds.

Parameters
----------
n : int, default 1
    Number of steps, >= 0.

Returns
-------
int
    Steps taken: fewer than `n` only when the 60-hour cap stopped the model.
)")
        .def("run", &Run::run_for, py::kw_only(), py::arg("hours") = py::none(), py::arg("steps") = py::none(),
             R"(Advance the model by a model duration.

Parameters
----------
hours : float, optional
    Model hours, rounded up to whole steps (6 when neither argument is given).
steps : int, optional
    Number of steps instead of hours.

Returns
-------
int
    Steps taken.
)")
        .def_property_readonly("time_s", &Run::time_s, "int: model time in seconds since the start.")
        .def_property_readonly("steps", &Run::steps, "int: steps taken by this run.")
        .def_property_readonly("eta", [](py::object self) { return self.cast<Run &>().eta(self); }, R"(numpy.ndarray of float32, shape (ny, nx): sea-surface height in metres.

A read-only view of the model's field (no copy); walls hold 100. The model
swaps its two height buffers at every step, so read ``run.eta`` again after
stepping (or copy it to keep a snapshot).
)")
        .def_property_readonly("max_height", [](py::object self) { return self.cast<Run &>().max_height(self); },
                               "numpy.ndarray of float32, shape (ny, nx): largest positive sea-surface height so far, "
                               "metres. A live read-only view.")
        .def_property_readonly("arrival_s", [](py::object self) { return self.cast<Run &>().arrival_s(self); },
                               "numpy.ndarray of int32, shape (ny, nx): model second of the first rise of 0.05 m, "
                               "0 where the wave has not arrived. A live read-only view.")
        .def_property_readonly("station_peak_m", [](py::object self) { return self.cast<Run &>().station_peak_m(self); },
                               "numpy.ndarray of float32, shape (station_count,): largest shoreline-equivalent height "
                               "at each station, metres. A live read-only view.")
        .def_property_readonly("station_arrival_s", [](py::object self) { return self.cast<Run &>().station_arrival_s(self); },
                               "numpy.ndarray of int32, shape (station_count,): model second of each station's first "
                               "shoreline-equivalent rise of 0.05 m, 0 when not reached. A live read-only view.")
        .def_property_readonly("gauge_times_s", &Run::gauge_times_s,
                               "numpy.ndarray of int32: model seconds of the gauge samples.")
        .def_property_readonly("gauge_series", &Run::gauge_series,
                               "dict of str to numpy.ndarray of float32: each gauge's sea level in metres at "
                               "`gauge_times_s` (a copy).")
        .def("to_xarray", &Run::to_xarray, R"(The fields as an xarray Dataset.

The variables, names and attributes of ``fields.nc`` (depth, max_height,
arrival_time, eta, the stations, lat/lon and the Mercator mapping).

Returns
-------
xarray.Dataset

Raises
------
ImportError
    When xarray (or its netCDF4 reader) is not installed.
)")
        .def("write", &Run::write, py::arg("out_dir"), R"(Write the result files of ``tsunami_batch --out``.

Parameters
----------
out_dir : str or os.PathLike
    Directory (made when missing): stations.csv, fields.nc, max_wave.png,
    map.png, the forecast products, gauge files and run.json last.

Raises
------
OSError
    When a file cannot be written; the text names it.
)")
        .def("close", &Run::close_run, "Free the model state; the Run can no longer be used.")
        .def_property_readonly("closed", [](const Run &r) { return !r.is_open(); }, "bool: close() was called.")
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](Run &r, py::args) {
            // A run already closed inside the with block is left alone. Otherwise close_run raises
            // a RuntimeError if arrays still show the run's memory when the block ends. Nothing is
            // returned, so an exception from inside the block is passed on.
            if (r.is_open()) r.close_run();
        });
}
