/*
 * The origin time of a run: the moment (UTC) that model second 0 stands for, usually
 * an earthquake's origin time. Without one the model has no calendar, and its files
 * keep model seconds and say so.
 *
 * Accepted text: YYYY-MM-DDTHH:MM:SS with optional fractional seconds (to the
 * millisecond) and Z or +00:00 (a space may stand for the T); other offsets are
 * refused rather than guessed, as are dates outside 1900..2199.
 */
#pragma once

#include <cstdint>
#include <string>

struct OriginTime {
    bool set = false;
    int64_t epoch_ms = 0;   // milliseconds since 1970-01-01T00:00:00Z
};

// False, with the reason in *error, for text that is not such a time. zone_optional
// takes a time without Z as UTC too: QuakeML's times are UTC by definition and some
// catalogues leave the Z out; the command line always asks for it.
bool origin_time_parse(const std::string &text, OriginTime *out, std::string *error, bool zone_optional = false);

// "2011-03-11T05:46:24Z" (".120" before the Z when there are milliseconds) of the origin
// plus model_s seconds; empty when no origin is set.
std::string origin_time_utc_text(const OriginTime &origin, double model_s = 0.0);

// CF units of a time coordinate in model seconds: "seconds since 2011-03-11 05:46:24"
// with an origin (UTC, CF's default), else "s" (a duration: no calendar date).
std::string origin_time_cf_units(const OriginTime &origin);
