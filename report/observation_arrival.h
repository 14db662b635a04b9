/*
 * The "observation_arrival" packet: the queued observation events whose release time
 * has come on the external clock, written as one JSON line to the outbox. Most ticks
 * find nothing due and touch no file. A packet is written completely or not at all;
 * its records are marked sent only once the packet is safely in the file.
 */
#pragma once

void qorva_export_observation_arrivals();
