/*
 * The report link's view of its host program; see report/report_host.h.
 */
#include "report/report_host.h"

QorvaHost g_qorva_host;
