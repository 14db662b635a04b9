/*
 * The "observation_arrival" packet: the queued observation events whose release time
 * has come on the external clock, written as one JSON line to the outbox. Most ticks
 * find nothing due and touch no file. A packet is written completely or not at all;
 * its records are marked sent only once the packet is safely in the file.
 */
#pragma once

#include <string>

struct ReportLink;
struct ScenarioRun;

// Writes the packet of the events due now, if any. When one went out, *message (when
// given) holds its status text, else it is left as it was.
void qorva_export_observation_arrivals(const ScenarioRun *run, ReportLink *link, std::string *message);
