/*
 * What the driver needs from the editors, the time-series recorder and the peer report
 * link. Each feature is reached through the functions below and nowhere else, so the
 * driver's order of work stays in app/driver.cpp while each feature fills in its own
 * part (source_edit_hooks.cpp, time_series_hooks.cpp, report_link_hooks.cpp).
 */
#pragma once

struct SourcePoint;

// Source editing: undo snapshot before a wholesale change, the current fault settings
// stamped on a loaded node, and the editing state that refers to nodes (selection,
// rupture delay cursors, delay override) after the list was emptied.
void driver_source_undo_push(const char *label);
void driver_source_apply_fault_metadata(SourcePoint *node);
void driver_source_editing_state_cleared();

// Time series: one sample per recorder after a step; after a restart every recorder
// is emptied and records time 0; Run hides the selected-station rings.
void driver_time_series_record();
void driver_time_series_restart();
void driver_time_series_hide_rings();

// Peer report link: the per-tick entry point, the reset of all report state (which
// also empties the outbox), the wall clock started on the first step or on Run, and
// the start delay shown by the Run status line.
void driver_report_link_tick();
// Points the report link at the desktop program's clocks and state (start-up).
void report_link_attach_host();
void driver_report_link_reset();
void driver_report_link_start_clock();
int driver_report_link_start_delay_s();
