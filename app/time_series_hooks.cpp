/*
 * The time-series recorder's part of the driver. Recording itself is not in the
 * program yet: a sample is due after every step and at time 0 after every restart,
 * and those two calls are where it will go. What the recorder list already holds is
 * kept consistent: a restart empties every recorder (storage kept) and Run hides the
 * selected-station rings.
 */
#include "app/driver_hooks.h"

#include "render/scene.h"
#include "render/time_series.h"

void driver_time_series_record() {}

void driver_time_series_restart() {
    for (size_t i = 0; i < g_ts_rec_count; ++i) {
        g_ts_recorders[i].sample_count = 0;
        g_ts_recorders[i].last_time_s = -1;
    }
    driver_time_series_record();
}

void driver_time_series_hide_rings() {
    g_show_time_series_markers = 0;
}
