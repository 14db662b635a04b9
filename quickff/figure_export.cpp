/*
 * The finite-fault figure of the placed patches: gathers what the renderer's figure
 * needs from the source list and the fault settings (render/finite_fault_figure.h).
 * Ctrl+U in the main window and the batch runner's --figure both come here.
 */
#include "quickff/figure_export.h"

#include "core/grid.h"
#include "core/sources.h"
#include "render/finite_fault_figure.h"
#include "source/fault.h"

int write_finite_fault_usgs_png(ScenarioRun *run, const std::filesystem::path &path, std::string *error) {
    FiniteFaultFigureInput in;
    in.sources = &run->sources;
    in.grid = run->grid;
    in.fallback_dip_deg = fault_effective_dip_deg(&run->fault);
    in.fallback_width_km = sanitize_fault_width_km(&run->fault);
    in.fallback_length_km = run->fault.fault_stamp_length_km;
    in.moment_nm = current_seismic_moment_nm(run);
    in.km_per_cell_at_y = grid_km_per_cell_at_y;
    return finite_fault_figure_write_png(in, path, error);
}
