/*
 * Runs for the database; see unit_run.h.
 */
#include "forecast/unit_run.h"

#include "core/stations.h"
#include "driver/driver.h"

#include <cmath>

namespace {

constexpr float UNIT_CELL_CUTOFF_M = 1.0e-6f;

// Each station or gauge has its whole series in one contiguous run, with sample k at offset k. The
// arrays must already be sized, and gauges must keep the order used for sizing.
void record(const TsunamiGrid *grid, const TsunamiSim *sim, const std::vector<Gauge> &gauges, size_t k,
            UnitRecord *out) {
    for (size_t i = 0; i < out->stations; i++)
        out->station_eta[i * out->times + k] = station_observed_height_m(grid, sim, (int)i);
    for (size_t g = 0; g < out->gauges; g++) out->gauge_eta[g * out->times + k] = gauge_level_at(sim, gauges[g]);
}

}  // namespace

bool unit_source_cells(const TsunamiGrid *grid, const UnitSource &unit, double slip_m,
                       std::vector<QuakeSourceCell> *cells, std::string *error) {
    QuakeDeformation d;
    std::string why;
    if (!quake_deformation(*grid, {unit_source_subfault(unit, slip_m)}, QuakeOptions{}, &d, &why)) {
        *error = "unit source " + std::to_string(unit.id) + ": " + why;
        return false;
    }
    // The list is cleared only once the deformation has succeeded, so a failure leaves the
    // caller's cells as they were.
    cells->clear();
    // The field is row by row: with nx = 100, index 250 is column 50 of row 2.
    for (size_t i = 0; i < d.uplift_m.size(); i++)
        if (std::fabs(d.uplift_m[i]) >= UNIT_CELL_CUTOFF_M)
            cells->push_back({(int32_t)(i % grid->nx), (int32_t)(i / grid->nx), d.uplift_m[i], 0});
    return true;
}

bool forecast_run_cells(const TsunamiGrid *grid, TsunamiSim *sim, const std::vector<Gauge> &gauges,
                        const std::vector<QuakeSourceCell> &cells, const DatabaseInfo &info, UnitRecord *out,
                        std::string *error) {
    // The reset has to come before the sources are added, or it would wipe them.
    reset_simulation(grid, sim);
    for (const QuakeSourceCell &c : cells) add_source_grid(grid, sim, c.grid_x, c.grid_y, c.height_m, c.delay_s);
    out->times = info.sample_count();
    out->stations = grid->station_count;
    out->gauges = gauges.size();
    out->station_eta.assign(out->stations * out->times, 0.0f);
    out->gauge_eta.assign(out->gauges * out->times, 0.0f);
    // Sample 0 is the state before any step, so the loop starts at the first step's end.
    record(grid, sim, gauges, 0, out);
    const int end_s = (int)((out->times - 1) * info.sample_s);
    for (int t = MODEL_STEP_S; t <= end_s; t += MODEL_STEP_S) {
        simulate_one_step(grid, sim, t);
        // sample_s has to be a multiple of MODEL_STEP_S, because a sample time that no step lands
        // on keeps its 0. With 15 s steps and 60 s samples, t = 120 fills slot 2.
        if (t % info.sample_s == 0) record(grid, sim, gauges, (size_t)(t / info.sample_s), out);
    }
    const size_t n = grid_cell_count(grid);
    // The cells start one row of nx values into sim->max, so that row is skipped.
    out->max_height.assign(sim->max + grid->nx, sim->max + grid->nx + n);
    // *out is already filled when this check fails, so only the return value tells a bad run.
    for (float v : out->station_eta)
        if (!std::isfinite(v)) {
            *error = "the run gave a level that is not a finite number";
            return false;
        }
    for (float v : out->gauge_eta)
        if (!std::isfinite(v)) {
            *error = "the run gave a level that is not a finite number";
            return false;
        }
    return true;
}
