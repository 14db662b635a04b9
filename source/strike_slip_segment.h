/*
 * The long strike-slip pattern of a finished brush stroke.
 *
 * What a strike-slip fault lifts is a four-quadrant pattern at the ends of the
 * rupture, which the short discs of a stroke cannot produce. At the end of a stroke
 * one pattern is painted for the straight segment from its first to its last cell:
 * a band of about the fault's surface width with raised and lowered end lobes and a
 * graded middle, reduced with the depth of the fault plane, scaled by the sea-floor
 * slope, with rupture delays that grow along the segment. With pure strike-slip the
 * stroke's own disc nodes are thrown away first and the pattern takes their place.
 */
#pragma once

#include "core/run.h"

#include <cstddef>

// (x0, y0) the stroke's first cell, (x1, y1) its last; start_cursor_s and start_count
// the rupture cursor and node count when the stroke began; the pattern is painted on
// run with its fault settings. Returns the number of
// cells the writers changed, 0 when the pattern does not apply.
int repaint_strike_slip_long_segment(ScenarioRun *run, int x0, int y0, int x1, int y1, float start_cursor_s,
                                     size_t start_count);
