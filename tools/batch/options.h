/*
 * Command line of tsunami_batch: one options structure filled by one parse function.
 *
 * The parser is a plain loop over the arguments; an option that takes a value accepts
 * both "--name VALUE" and "--name=VALUE". Anything it cannot use is an error with its
 * own one-line reason, which main prints above the usage text before exiting with 2.
 */
#pragma once

#include "core/origin_time.h"
#include "core/sim.h"
#include "products/forecast.h"
#include "quake/request.h"

#include <string>
#include <vector>

struct BatchOptions {
    std::string data_file;   // the grid file, the one positional argument; empty: the default grid
    std::string command_line;   // the arguments as given, quoted for a shell where needed
    bool help = false;       // --help: usage on standard output, exit 0
    bool info = false;       // --info: load the grid and print its summary

    // The scenario (everything but --info).
    std::vector<std::string> sources;   // --sources FILE, repeatable, loaded in order
    // --sources and --preset FILE in the order of the command line: what the run loads.
    struct InputFile {
        bool preset = false;
        std::string path;
    };
    std::vector<InputFile> inputs;
    std::string save_preset;            // --save-preset FILE: final sources and settings
    std::string coast_override;         // --coast-override FILE; empty: the usual search
    long long steps = -1;               // --steps N; -1: from hours
    double hours = 6.0;                 // --hours H
    bool hours_given = false;
    int threads = 0;                    // --threads N; 0: all cores
    int jobs = 1;                       // --jobs N: scenarios of an ensemble run at once
    std::string out_dir;                // --out DIR: CSVs and fields.nc
    std::string map_file;               // --map FILE.png: the maximum-height map (also map.png in --out)
    std::string raw_dir;                // --raw DIR: raw arrays and meta.json
    // Without --out: where the report link's outbox goes (a program embedding the runner
    // sets it); empty: beside the program.
    std::string outbox_file;
    bool quiet = false;                 // --quiet: no progress line
    bool no_transmit_cap = false;       // --no-transmit-cap: run past 60 model hours
    int wave_speed = WAVE_SPEED_DEFAULT;   // --wave-speed specified|physical: WaveSpeedMode
    int height_decay = -1;              // --height-decay on|off: 1 or 0; -1 leaves the setting (on)
    int coastal_absorption = -1;        // --coastal-absorption on|off: 1 or 0; -1 leaves the setting (on)
    // --timeseries N[,N...]|all: stations (1-based, in the order given) recorded through
    // the run and written into --out; all: every enabled station.
    std::vector<int> timeseries_stations;
    bool timeseries_all = false;

    // --gauges FILE: points recorded through the run (core/gauges.h); needs --out, which
    // gets gauge_NAME.csv and gauges.nc.
    std::string gauges_file;
    // --origin-time UTC: the moment model second 0 stands for; times in files become dates.
    OriginTime origin;
    // The forecast products in --out (products/products.h).
    ForecastLevels levels;              // --levels A,W,M: thresholds of advisory, warning, major (m)
    int isochrone_min = 10;             // --isochrone-min N: minutes between arrival lines

    // --ensemble FILE: the scenarios of the list, each into --out/NAME (tools/batch/ensemble.h).
    std::string ensemble_file;

    // A quick finite-fault grid laid down as the editor's placement does, after the
    // --sources and --preset files.
    std::string quickff_file;           // --quickff FILE: the grid CSV
    bool quickff_at_given = false;      // --at X,Y: grid cell of the rupture start
    int quickff_at_x = 0, quickff_at_y = 0;
    bool strike_given = false, length_given = false, width_given = false;
    double strike_deg = 0.0;            // --strike DEG: fault strike, clockwise from north
    double length_km = 0.0;             // --length KM: patch length along strike, 5..600
    double width_km = 0.0;              // --width KM: patch width down the dip, 1..800
    std::string figure_file;            // --figure PNG: the finite-fault figure of the placed patches

    // An earthquake laid down after the --sources, --preset and --quickff inputs:
    // --quake TEXT, --quakeml FILE or --fault FILE with their options (quake/request.h).
    QuakeRequest quake;
    std::string save_sources;           // --save-sources FILE: its cells as a sources CSV

    // The peer report link.
    bool wall_clock = false;            // --clock wall: real 1x clock; default --clock model
    int start_delay_s = 0;              // --start-delay S: added to the clock for the sync time
};

// Model steps the scenario asks for: --steps, else the hours rounded up to whole steps.
long long batch_step_count(const BatchOptions &options);

enum BatchParseResult {
    BATCH_PARSE_OK,
    BATCH_PARSE_HELP,    // --help was given; nothing else was checked
    BATCH_PARSE_ERROR,   // *error says why
};

BatchParseResult parse_batch_options(int argc, const char *const *argv, BatchOptions *options, std::string *error);

// The usage texts of tsunami_batch and tsunami_batch_mpi, ending in a line break.
std::string batch_usage_text(const char *program = "tsunami_batch");
// A bad command line: the reason and a pointer to --help, two lines.
std::string batch_usage_error_text(const char *program, const std::string &error);
