/*
 * The lower modules' hosts; see driver/hosts.h.
 */
#include "driver/hosts.h"

#include "core/gauges.h"
#include "core/run.h"
#include "core/sources.h"
#include "program/run.h"
#include "platform/status.h"
#include "driver/driver.h"
#include "render/scene.h"
#include "report/report_host.h"
#include "source/fault.h"
#include "source/node_tune.h"
#include "source/source_host.h"

namespace {

// Read through the scene host at each call, so the renderer gets the values of that moment by copy
// and cannot change the run state through them. The time is the clock of g_run.
SceneRunState driver_run_state() {
    SceneRunState state;
    state.running = g_running;
    state.time_s = g_time_s;
    state.steps_per_frame = g_steps_per_frame;
    state.transmit_mode = g_qorva_transmit_mode;
    return state;
}

// Settings are copied as they stand, while moment, area and peak estimate are worked out on each
// call. Moment and area come from g_run, the peak estimate from g_fault_settings, so the view
// describes the program's run and not another one.
void fault_view(SceneFaultView *out) {
    out->slip_m = g_new_source_height_m;
    out->moment_nm = current_seismic_moment_nm(&g_run);
    out->area_km2 = current_source_moment_horizontal_area_km2(&g_run);
    out->depth_km = g_source_depth_km;
    out->peak_estimate_m = fault_surface_peak_estimate_m(&g_fault_settings);
    out->strike_deg = g_fault_strike_deg;
    out->strike_smoothing = g_strike_smoothing_strength;
    out->dip_deg = g_fault_dip_deg;
    out->rupture_velocity_km_s = g_rupture_velocity_km_s;
    out->rupture_cursor_s = g_rupture_delay_cursor_s;
    out->bilateral_rupture = g_bilateral_rupture;
    out->subsidence_ratio = g_subsidence_ratio;
    out->strike_slip_mix = g_strike_slip_mix;
    out->strike_slip_sense = g_strike_slip_sense;
}

// The box corners are copied whether or not a box selection is under way; box_select_active tells
// the two cases apart.
void node_tune_view(SceneNodeTuneView *out) {
    out->mode = g_node_tune_mode;
    out->selected = g_node_tune_selected;
    out->selected_capacity = g_node_tune_selected_capacity;
    out->selected_source_i = g_selected_source_i;
    out->box_select_active = g_node_tune_box_select_active;
    out->box_start_x = g_node_tune_box_start_x;
    out->box_start_y = g_node_tune_box_start_y;
    out->box_cur_x = g_node_tune_box_cur_x;
    out->box_cur_y = g_node_tune_box_cur_y;
}

}  // namespace

// The pointers are copied out of services one by one, so the struct itself need not outlive the
// call; the functions it names must.
void driver_install_hosts(const ProgramServices &services) {
    g_status_host = StatusHost{};
    g_status_host.status_changed = services.status_changed;

    g_source_host = SourceHost{};
    // The editors restart the program's run with its status line, any other run quietly.
    g_source_host.restart_run = [](ScenarioRun *run) {
        if (run == &g_run) reset_state_preserve_sources(run);
        else driver_restart_run(run);
    };
    g_source_host.warning_beep = services.warning_beep;
    g_source_host.error_beep = services.error_beep;

    g_scene_host = SceneHost{};
    g_scene_host.run_state = driver_run_state;
    g_scene_host.fault_view = fault_view;
    g_scene_host.node_tune_view = node_tune_view;
    g_scene_host.shift_held = services.shift_key_down;
    // g_gauges is a reference to the gauges member of g_run, so this address stays the same when
    // driver_load_gauges replaces the contents.
    g_scene_host.gauges = [] { return (const GaugeSet *)&g_gauges; };

    g_qorva_host = QorvaHost{};
    // The address is stored, not the value, so a later change of the setting is seen without
    // installing again.
    g_qorva_host.invert_landsea_display = &g_invert_landsea_display;
    g_qorva_host.tick_ms = services.tick_ms;
    // Counter and frequency belong together: 5,000,000 counts at 10,000,000 per second are 0.5 s.
    g_qorva_host.perf_counter = services.perf_counter;
    g_qorva_host.perf_frequency = services.perf_frequency;
    g_qorva_host.program_path = services.program_path;
}
