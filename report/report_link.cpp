/*
 * A link started like another, the program's report link and the names of its parts;
 * see report/report_link.h. Nothing in report/ reads the program's link: the link
 * functions take the link they work on.
 */
#include "report/report_link.h"

void report_link_start_like(ReportLink *link, const ReportLink &like, const std::filesystem::path &outbox) {
    link->catalogue = like.catalogue;
    link->clock.model_paced = like.clock.model_paced;
    link->clock.calc_start_delay_s = like.clock.calc_start_delay_s;
    qorva_set_outbox_path(link, outbox);
    qorva_reset_export_state(link);
}

ReportLink g_report_link;

ObservationPoint (&g_qorva_observation_points)[QORVA_MAX_OBSERVATION_POINTS] = g_report_link.catalogue.points;
int &g_qorva_observation_point_count = g_report_link.catalogue.count;
int &g_qorva_observation_points_loaded = g_report_link.catalogue.loaded;
int &g_qorva_observation_csv_station_no_col = g_report_link.catalogue.csv_station_no_col;
int &g_qorva_observation_csv_zone_id_col = g_report_link.catalogue.csv_zone_id_col;

int32_t (&g_qorva_observation_arrival_s)[QORVA_MAX_OBSERVATION_POINTS] = g_report_link.observation_arrival_s;
float (&g_qorva_observation_peak_m)[QORVA_MAX_OBSERVATION_POINTS] = g_report_link.observation_peak_m;
uint8_t (&g_qorva_observation_first_queued)[QORVA_MAX_OBSERVATION_POINTS] = g_report_link.observation_first_queued;
int32_t (&g_qorva_observation_last_queued_peak_dm)[QORVA_MAX_OBSERVATION_POINTS] =
    g_report_link.observation_last_queued_peak_dm;
int32_t (&g_qorva_observation_last_queued_live_dm)[QORVA_MAX_OBSERVATION_POINTS] =
    g_report_link.observation_last_queued_live_dm;
std::vector<ObservationEvent> &g_qorva_observation_event_queue = g_report_link.observation_event_queue;
int &g_qorva_observation_event_count = g_report_link.observation_event_count;
int &g_qorva_next_warning_check_h = g_report_link.next_warning_check_h;

int &g_qorva_realtime_active = g_report_link.clock.active;
uint64_t &g_qorva_realtime_start_ms = g_report_link.clock.start_ms;
int &g_qorva_realtime_qpc_valid = g_report_link.clock.qpc_valid;
int64_t &g_qorva_realtime_start_qpc = g_report_link.clock.start_qpc;
int64_t &g_qorva_realtime_qpc_freq = g_report_link.clock.qpc_freq;
int &g_qorva_calc_start_delay_s = g_report_link.clock.calc_start_delay_s;

std::filesystem::path &g_qorva_outbox_path_buf = g_report_link.outbox.path;

std::unique_ptr<int32_t[]> &g_qorva_wave_zone_map = g_report_link.wave_zone_map;
uint64_t &g_qorva_wave_zone_map_cells = g_report_link.wave_zone_map_cells;
int32_t (&g_qorva_last_sent_observed_rank)[QORVA_ZONE_TABLE_SIZE] = g_report_link.last_sent_observed_rank;
int32_t (&g_qorva_last_sent_observed_active)[QORVA_ZONE_TABLE_SIZE] = g_report_link.last_sent_observed_active;
int32_t (&g_qorva_last_sent_forecast_rank)[QORVA_ZONE_TABLE_SIZE] = g_report_link.last_sent_forecast_rank;
int32_t (&g_qorva_last_sent_forecast_active)[QORVA_ZONE_TABLE_SIZE] = g_report_link.last_sent_forecast_active;
int32_t (&g_qorva_last_sent_forecast_arrival_5min_s)[QORVA_ZONE_TABLE_SIZE] =
    g_report_link.last_sent_forecast_arrival_5min_s;
int32_t (&g_qorva_last_sent_observed_arrival_5min_s)[QORVA_ZONE_TABLE_SIZE] =
    g_report_link.last_sent_observed_arrival_5min_s;
