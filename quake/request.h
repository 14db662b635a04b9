/*
 * An earthquake as the programs' command lines and dialogs give it, turned into the
 * source of a run: one call that reads the input (--quake text, a QuakeML event or a
 * finite-fault file), builds the subfaults and their deformation on the grid, and the
 * texts the programs show for it. Pure as the rest of the module: the grid and the
 * request go in, the result comes out; the caller lays the cells into its source list.
 */
#pragma once

#include "quake/finite_fault.h"
#include "quake/quake.h"

#include <filesystem>
#include <string>
#include <vector>

enum class QuakeInput { None, Point, Quakeml, Fault };

struct QuakeRequest {
    QuakeInput input = QuakeInput::None;
    std::string value;  // the --quake text, or the QuakeML / finite-fault file
    FaultPoint fault_point = FaultPoint::Centroid;
    int nodal_plane = 1;
    QuakeOptions options;
};

struct QuakeSource {
    std::vector<Subfault> subfaults;
    QuakeDeformation deformation;
    double m0_nm = 0.0;          // mu * sum of L * W * slip
    double mw = 0.0;             // from m0_nm
    double length_km = 0.0;      // the rectangle's (bent along its trench or not), or the model's extent along strike
    double width_km = 0.0;       // down dip
    std::string note;            // what the program chose for the user (mechanism, depth), or empty
    std::string origin_time;     // QuakeML origin time as written, or empty
};

// Reads the input into subfaults, moment, size and notes (no grid needed, so a program
// can refuse a bad input before it writes or loads anything); then checks that every
// subfault lies on an nx by ny grid. False with *error naming the option or file.
bool quake_read_source(const QuakeRequest &request, uint32_t nx, uint32_t ny, QuakeSource *out, std::string *error,
                       uint32_t refine = 1);
// The deformation of a read source on the grid (out->deformation).
bool quake_lay_source(const TsunamiGrid &grid, const QuakeRequest &request, QuakeSource *out, std::string *error);
// Both steps.
bool quake_build_source(const TsunamiGrid &grid, const QuakeRequest &request, QuakeSource *out, std::string *error);

// "--quake", or the file's name: how messages name the input.
std::string quake_input_label(const QuakeRequest &request);

// The earthquake options both programs take. Those with a value: --quake TEXT,
// --quakeml FILE, --fault FILE, --fault-point centroid|top-center, --nodal-plane 1|2,
// --scaling LAW, --rigidity PA; flags: --horizontal, --kajiura. The value is null for a
// flag. False with *error naming the option when the value is wrong.
bool quake_option_takes_value(const std::string &name);
bool quake_option_is_flag(const std::string &name);
bool quake_apply_option(const std::string &name, const char *value, QuakeRequest *request, std::string *error);
// After every option: the ones that need another (--fault-point needs --fault, ...)
// and at most one earthquake. `given` lists the options seen, in any order.
bool quake_check_options(const QuakeRequest &request, const std::vector<std::string> &given, std::string *error);

// "Mw 9.10, M0 5.62e+22 N m, 702 x 205 km, largest uplift 7.39 m, largest subsidence 2.10 m"
std::string quake_summary_text(const QuakeSource &source);

// The status line of a laid source: "Earthquake Mw 9.10, 702 x 205 km, largest uplift
// 5.32 m, largest subsidence 2.88 m: 306677 source cell(s)." and the note, if any.
std::string quake_status_text(const QuakeSource &source);

// The cells as a sources CSV (grid_x,grid_y,height_m,delay_s), written through a
// temporary file; false with *error (the file and the system's reason) when it fails.
bool quake_write_sources_csv(const std::filesystem::path &path, const std::vector<QuakeSourceCell> &cells,
                             std::string *error);
