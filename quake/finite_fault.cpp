/*
 * Finite-fault readers; see finite_fault.h for the two formats.
 */
#include "quake/finite_fault.h"

#include "core/input_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DEG = PI / 180.0;
// Turns kilometre offsets into degrees in top_center_to_centroid, on a spherical Earth.
constexpr double EARTH_RADIUS_KM = 6371.009;
// Upper bound for one file, enforced in add_subfault, so it covers both formats.
constexpr size_t MAX_SUBFAULTS = 100000;

// Text made only of blanks gives an empty string, which the parsers use as their test for a blank
// line.
std::string strip(const std::string &s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Accepts the text only if all of it, apart from outer blanks, is one finite number: "12.5 "
// passes, while "12.5km", "nan" and "1e999" fail. *out is written on success only.
bool number(const std::string &text, double *out) {
    const std::string t = strip(text);
    if (t.empty()) return false;
    // strtod sets errno on a range error but does not clear it on success, so a leftover ERANGE
    // would refuse a good number.
    errno = 0;
    char *end = nullptr;
    const double v = strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Empty cells are kept, so "1,,3" gives three cells and "1," gives two. The CSV column count
// depends on this: a missing value is then reported as not a number instead of shifting the later
// ones.
std::vector<std::string> split(const std::string &line, char sep) {
    std::vector<std::string> out;
    size_t pos = 0;
    for (;;) {
        const size_t c = line.find(sep, pos);
        out.push_back(line.substr(pos, c == std::string::npos ? std::string::npos : c - pos));
        if (c == std::string::npos) return out;
        pos = c + 1;
    }
}

// Unlike split, runs of blanks count as one separator, so aligned columns yield no empty entries.
std::vector<std::string> words(const std::string &line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// Lines of the text, without their end-of-line characters.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // getline removes only the newline, so files with CRLF line ends still carry a carriage
        // return here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

std::string at_line(const std::string &file, size_t line) { return file + " line " + std::to_string(line) + ": "; }

// A subfault read from line k + 1 of the file, checked and appended; false with *error
// when it is refused or the file holds too many.
bool add_subfault(const Subfault &s, const std::string &file_name, size_t k, std::vector<Subfault> *subfaults,
                  std::string *error) {
    std::string why;
    if (!quake_check_subfault(s, &why)) {
        *error = at_line(file_name, k + 1) + why;
        return false;
    }
    // Tested before the append, so exactly MAX_SUBFAULTS entries are accepted and the next one is
    // refused.
    if (subfaults->size() >= MAX_SUBFAULTS) {
        *error = file_name + ": more than " + std::to_string(MAX_SUBFAULTS) + " subfaults";
        return false;
    }
    subfaults->push_back(s);
    return true;
}

// The centre of the top edge moved down the dip by half the width: the centroid.
void top_center_to_centroid(Subfault *s) {
    const double half_w = 0.5 * s->width_km;
    const double dip = s->dip_deg * DEG;
    // The cosine of 90 degrees does not come out as exactly zero in floating point. The explicit
    // 0.0 keeps latitude and longitude of a vertical fault unchanged.
    const double horizontal_km = s->dip_deg >= 90.0 ? 0.0 : half_w * std::cos(dip);
    // The fault dips to the right of its strike, so strike 0 gives azimuth 90 and a move due east.
    const double az = (s->strike_deg + 90.0) * DEG;
    // With width 20 km and dip 30 degrees, half the width is 10 km: the depth grows by 5 km and
    // the point moves about 8.66 km sideways, roughly 0.078 degrees of arc.
    s->depth_km += half_w * std::sin(dip);
    s->lat_deg += horizontal_km * std::cos(az) / EARTH_RADIUS_KM / DEG;
    // A degree of longitude shrinks with the cosine of latitude. The latitude used here is the one
    // already moved by the line above, so swapping the two lines changes the result slightly.
    s->lon_deg += horizontal_km * std::sin(az) / (EARTH_RADIUS_KM * std::cos(s->lat_deg * DEG)) / DEG;
}

// Value "Dx= 25.00km" style: the number after `key` up to "km".
bool keyed_km(const std::string &line, const char *key, double *out) {
    const size_t k = line.find(key);
    if (k == std::string::npos) return false;
    std::string rest = line.substr(k + strlen(key));
    const size_t km = rest.find("km");
    if (km != std::string::npos) rest = rest.substr(0, km);
    // *out may already hold a zero or negative value when this returns false, so callers must not
    // use it then.
    return number(rest, out) && *out > 0.0;
}

}  // namespace

// Stops at the first bad row. The vector is cleared on entry but may hold earlier rows after a
// failure, so check the return value before using it.
bool finite_fault_parse_csv(const std::string &text, const std::string &file_name, FaultPoint point,
                            std::vector<Subfault> *subfaults, std::string *error) {
    subfaults->clear();
    static const char *const COLUMNS[] = {"lat", "lon", "depth_km", "strike", "dip",
                                          "rake", "length_km", "width_km", "slip_m"};
    const std::vector<std::string> lines = lines_of(text);
    size_t k = 0;
    while (k < lines.size() && strip(lines[k]).empty()) k++;
    if (k == lines.size()) {
        *error = file_name + ": empty file";
        return false;
    }
    std::vector<std::string> header = split(lines[k], ',');
    for (std::string &h : header) h = strip(h);
    // Names, order and letter case must match exactly; only the tenth column is optional.
    bool header_ok = header.size() == 9 || header.size() == 10;
    for (size_t c = 0; header_ok && c < 9; c++) header_ok = header[c] == COLUMNS[c];
    if (header_ok && header.size() == 10) header_ok = header[9] == "rupture_time_s";
    if (!header_ok) {
        *error = at_line(file_name, k + 1) +
                 "the header must be lat,lon,depth_km,strike,dip,rake,length_km,width_km,slip_m[,rupture_time_s]";
        return false;
    }
    const size_t columns = header.size();
    for (k++; k < lines.size(); k++) {
        if (strip(lines[k]).empty()) continue;
        const std::vector<std::string> cells = split(lines[k], ',');
        if (cells.size() != columns) {
            *error = at_line(file_name, k + 1) + std::to_string(columns) + " values expected, found " +
                     std::to_string(cells.size());
            return false;
        }
        // The zeros matter for nine-column files: v[9] is never read from the row, so the rupture
        // time becomes 0.
        double v[10] = {};
        for (size_t c = 0; c < columns; c++) {
            if (!number(cells[c], &v[c])) {
                *error = at_line(file_name, k + 1) + std::string(c < 9 ? COLUMNS[c] : "rupture_time_s") +
                         " is not a number";
                return false;
            }
        }
        Subfault s;
        s.lat_deg = v[0];
        s.lon_deg = v[1];
        s.depth_km = v[2];
        s.strike_deg = v[3];
        s.dip_deg = v[4];
        s.rake_deg = v[5];
        s.length_km = v[6];
        s.width_km = v[7];
        s.slip_m = v[8];
        s.rupture_time_s = v[9];
        std::string why;
        // Dip and width are checked before the move to the centroid, which computes with them. The
        // call below serves only to fetch the reason text, so these limits must agree with those
        // in quake_check_subfault.
        if (!(s.dip_deg > 0.0 && s.dip_deg <= 90.0) || !(s.width_km > 0.0)) {
            quake_check_subfault(s, &why);
            *error = at_line(file_name, k + 1) + why;
            return false;
        }
        // Must come before add_subfault, so that the position checked and stored is the centroid.
        if (point == FaultPoint::TopCenter) top_center_to_centroid(&s);
        if (!add_subfault(s, file_name, k, subfaults, error)) return false;
    }
    if (subfaults->empty()) {
        *error = file_name + ": no subfaults after the header";
        return false;
    }
    return true;
}

// Walks the lines with a small state: comment lines starting with # select the block, and data
// lines are judged by the block they fall in. Dx and Dy of the latest segment line give the size
// of each subfault that follows.
bool finite_fault_parse_param(const std::string &text, const std::string &file_name,
                              std::vector<Subfault> *subfaults, std::string *error) {
    subfaults->clear();
    const std::vector<std::string> lines = lines_of(text);
    enum { NONE, OUTLINE, SUBFAULTS } block = NONE;
    bool have_segment = false;
    double dx = 0.0, dy = 0.0;
    for (size_t k = 0; k < lines.size(); k++) {
        const std::string line = strip(lines[k]);
        if (line.empty()) continue;
        if (line[0] == '#') {
            if (line.find("Fault_segment") != std::string::npos && line.find("Dx") != std::string::npos) {
                if (!keyed_km(line, "Dx=", &dx) || !keyed_km(line, "Dy=", &dy)) {
                    *error = at_line(file_name, k + 1) + "the segment line needs Dx= and Dy= in km above 0";
                    return false;
                }
                have_segment = true;
                // Ends the previous segment's table, so data is refused until a new #Lat. line
                // appears.
                block = NONE;
            } else if (line.rfind("#Lon.", 0) == 0 || line.rfind("#Boundary", 0) == 0) {
                block = OUTLINE;
            } else if (line.rfind("#Lat.", 0) == 0) {
                block = SUBFAULTS;
            }
            continue;
        }
        const std::vector<std::string> w = words(line);
        // Outline corners have three values and are skipped. A line of any other length in the
        // outline falls through to the error below.
        if (block == OUTLINE && w.size() == 3) continue;
        if (block != SUBFAULTS) {
            *error = at_line(file_name, k + 1) + "a data line outside a segment's subfault table";
            return false;
        }
        if (!have_segment) {
            *error = at_line(file_name, k + 1) + "subfaults before a #Fault_segment line with Dx and Dy";
            return false;
        }
        if (w.size() != 11) {
            *error = at_line(file_name, k + 1) +
                     "11 values expected (lat lon depth slip rake strike dip t_rup t_ris t_fal mo), found " +
                     std::to_string(w.size());
            return false;
        }
        double v[11];
        // All eleven values must be numeric, although only the first eight are stored.
        for (size_t c = 0; c < 11; c++) {
            if (!number(w[c], &v[c])) {
                *error = at_line(file_name, k + 1) + "value " + std::to_string(c + 1) + " is not a number";
                return false;
            }
        }
        Subfault s;
        s.lat_deg = v[0];
        s.lon_deg = v[1];
        s.depth_km = v[2];
        s.slip_m = v[3] / 100.0;  // cm
        s.rake_deg = v[4];
        s.strike_deg = v[5];
        s.dip_deg = v[6];
        s.rupture_time_s = v[7];
        // Dx is taken as the length and Dy as the width, since the rows themselves carry no size.
        s.length_km = dx;
        s.width_km = dy;
        if (!add_subfault(s, file_name, k, subfaults, error)) return false;
    }
    if (subfaults->empty()) {
        *error = file_name + ": no subfaults (a #Fault_segment line with Dx and Dy and a #Lat. table)";
        return false;
    }
    return true;
}

// The format is chosen by content, not by file name: a first non-blank character of # means the
// segment format, anything else CSV. `point` affects CSV only; positions in the other format are
// stored as read.
bool finite_fault_load(const std::string &path, FaultPoint point, std::vector<Subfault> *subfaults,
                       std::string *error) {
    std::string text;
    if (!input_file_read(path, INPUT_FINITE_FAULT, &text, error)) return false;
    const size_t first = text.find_first_not_of(" \t\r\n");
    // Blank text has no first character and goes to the CSV parser, which reports an empty file.
    if (first != std::string::npos && text[first] == '#') return finite_fault_parse_param(text, path, subfaults, error);
    return finite_fault_parse_csv(text, path, point, subfaults, error);
}
