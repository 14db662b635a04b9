/*
 * The peer report link's part of the driver: its tick, its reset (which also empties
 * the outbox), its external wall clock and the start delay the Run status line shows.
 */
#include "app/driver_hooks.h"

#include "report/observation_reports.h"
#include "report/report_clock.h"

void driver_report_link_tick() {
    qorva_export_tick();
}

void driver_report_link_reset() {
    qorva_reset_export_state();
}

void driver_report_link_start_clock() {
    qorva_realtime_start_if_needed();
}

int driver_report_link_start_delay_s() {
    return g_qorva_calc_start_delay_s;
}
