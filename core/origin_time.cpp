/*
 * Origin time; see origin_time.h. Calendar arithmetic on the proleptic Gregorian
 * calendar by day numbers (no time zone library, no locale).
 */
#include "core/origin_time.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Days from 1970-01-01 to y-m-d (Gregorian).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no later month.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = (unsigned)(y - era * 400);
    // March is month 0 and February month 11; the -3 wraps in unsigned arithmetic and still sums
    // correctly. April gives (153 * 1 + 2) / 5 = 31, the days of March before it.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, 146097 days; 719468 moves day 0 from 0000-03-01 to 1970-01-01. That
    // date has era 4 and doe 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + (int64_t)doe - 719468;
}

void civil_from_days(int64_t z, int *y, int *m, int *d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = (unsigned)(z - era * 146097);
    // Leap days come out before the division by 365. The last day of an era gives (146096 - 100 +
    // 4 - 1) / 365 = 399; without the last term it would be 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = (int)(doy - (153 * mp + 2) / 5 + 1);
    *m = (int)(mp < 10 ? mp + 3 : mp - 9);
    *y = (int)((int64_t)yoe + era * 400 + (*m <= 2));
}

bool digits(const char *s, int n, int *out) {
    int v = 0;
    for (int i = 0; i < n; i++) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
}

int days_in_month(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

}  // namespace

bool origin_time_parse(const std::string &text, OriginTime *out, std::string *error, bool zone_optional) {
    const char *s = text.c_str();
    int y, mo, d, h, mi, sec, ms = 0;
    // The length test comes first so that every fixed position exists. The fields are all set only
    // when the whole chain succeeds, so later tests read them behind ok.
    const bool shape = text.size() >= 19 && digits(s, 4, &y) && s[4] == '-' && digits(s + 5, 2, &mo) && s[7] == '-' &&
                       digits(s + 8, 2, &d) && (s[10] == 'T' || s[10] == ' ') && digits(s + 11, 2, &h) &&
                       s[13] == ':' && digits(s + 14, 2, &mi) && s[16] == ':' && digits(s + 17, 2, &sec);
    size_t i = 19;
    bool ok = shape;
    if (ok && i < text.size() && s[i] == '.') {
        size_t start = ++i, scale = 100;
        while (i < text.size() && s[i] >= '0' && s[i] <= '9') {
            // The weights run 100, 10, 1, 0: .12 gives 120 ms, and digits past the third are
            // dropped, not rounded.
            if (scale > 0) ms += (s[i] - '0') * (int)scale;
            scale /= 10;
            i++;
        }
        ok = i > start;
    }
    const std::string zone = ok ? text.substr(i) : "";
    ok = ok && (zone == "Z" || zone == "+00:00" || (zone_optional && zone.empty()));
    // The month is checked before days_in_month uses it as an index. A leap second, written as 60,
    // is refused.
    ok = ok && y >= 1900 && y <= 2199 && mo >= 1 && mo <= 12 && d >= 1 && d <= days_in_month(y, mo) && h <= 23 &&
         mi <= 59 && sec <= 59;
    if (!ok) {
        if (error)
            *error = "\"" + text + "\" is not a UTC time such as 2011-03-11T05:46:24Z (date, T, time, then Z)";
        return false;
    }
    out->set = true;
    out->epoch_ms = ((days_from_civil(y, (unsigned)mo, (unsigned)d) * 86400 + h * 3600 + mi * 60 + sec) * 1000) + ms;
    return true;
}

namespace {

std::string time_text(int64_t epoch_ms, char date_time_sep, const char *suffix) {
    // This division and the one for days round down, so times before 1970 keep non-negative
    // remainders: -1 ms becomes second -1 with ms 999, then day -1 with rest 86399, or
    // 1969-12-31T23:59:59.999.
    int64_t s = epoch_ms >= 0 ? epoch_ms / 1000 : -((-epoch_ms + 999) / 1000);
    const int ms = (int)(epoch_ms - s * 1000);
    int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    const int64_t rest = s - days * 86400;
    int y, m, d;
    civil_from_days(days, &y, &m, &d);
    char text[64];
    if (ms != 0)
        snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d.%03d%s", y, m, d, date_time_sep, (int)(rest / 3600),
                 (int)(rest / 60 % 60), (int)(rest % 60), ms, suffix);
    else
        snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d%s", y, m, d, date_time_sep, (int)(rest / 3600),
                 (int)(rest / 60 % 60), (int)(rest % 60), suffix);
    return text;
}

}  // namespace

std::string origin_time_utc_text(const OriginTime &origin, double model_s) {
    if (!origin.set) return "";
    return time_text(origin.epoch_ms + (int64_t)std::llround(model_s * 1000.0), 'T', "Z");
}

std::string origin_time_cf_units(const OriginTime &origin) {
    if (!origin.set) return "s";
    return "seconds since " + time_text(origin.epoch_ms, ' ', "");
}
