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

int32_t (&g_qorva_observation_arrival_s)[QORVA_MAX_OBSERVATION_POINTS] = g_report_link.observation_arrival_s;
std::vector<ObservationEvent> &g_qorva_observation_event_queue = g_report_link.observation_event_queue;
int &g_qorva_observation_event_count = g_report_link.observation_event_count;
int &g_qorva_next_warning_check_h = g_report_link.next_warning_check_h;

int &g_qorva_calc_start_delay_s = g_report_link.clock.calc_start_delay_s;

std::filesystem::path &g_qorva_outbox_path_buf = g_report_link.outbox.path;

