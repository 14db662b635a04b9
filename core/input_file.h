/*
 * Input files: one rule for every file the programs read.
 *
 * A reader never meets a pipe, a device, a directory or a file of absurd size: it
 * opens its file here, and only a regular file within the size cap of its kind gets
 * through. Everything else is refused at once with a message that names the file and
 * says what is wrong, so a FIFO cannot block the program, /dev/zero cannot feed it
 * for ever, and a sparse file of a gigabyte is never read into memory.
 *
 *   - The file is opened without blocking (a FIFO's open would wait for a writer) and
 *     checked with fstat on the opened descriptor, so a symlink to a device or a file
 *     swapped between a check and the open is judged by what was really opened.
 *   - Each kind of file has its cap in INPUT_* below; a reader reads at most cap bytes
 *     even if the file grows while it reads.
 *   - Lines come from InputLines, which cuts at a line feed or at the reader's line
 *     limit, whichever is first, looking at each byte once: linear time whatever the
 *     file holds, and no line longer than the limit in memory.
 *
 * A new reader adds its kind below and calls input_file_read (the whole file, for
 * text) or input_file_open (a stream, for large binary files).
 *
 *     std::string bytes, error;
 *     if (!input_file_read(path, INPUT_SOURCES, &bytes, &error)) return fail(error);
 *     InputLines lines(bytes, SOURCE_LINE_MAX);
 *     for (std::string_view line; lines.next(&line);) ...
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

// A kind of input file: its name in messages ("a source list") and the largest size
// accepted.
struct InputKind {
    const char *what;
    uint64_t max_bytes;
};

constexpr uint64_t INPUT_MIB = 1024ull * 1024;

// The caps leave room far beyond any real file of the kind: a cap only keeps a wrong
// file from taking the machine's memory or minutes of reading.
constexpr InputKind INPUT_GRID{"a grid data file", 16384 * INPUT_MIB};   // 10000 x 10000 cells and stations
constexpr InputKind INPUT_SOURCES{"a source list", 256 * INPUT_MIB};
constexpr InputKind INPUT_PRESET{"a preset file", 256 * INPUT_MIB};
constexpr InputKind INPUT_COAST_OVERRIDE{"a coast override file", 64 * INPUT_MIB};
constexpr InputKind INPUT_COLOR_SETTINGS{"a colour settings file", 1 * INPUT_MIB};
constexpr InputKind INPUT_OBSERVATION_CATALOGUE{"an observation catalogue", 16 * INPUT_MIB};
constexpr InputKind INPUT_ENSEMBLE_LIST{"an ensemble list", 16 * INPUT_MIB};
constexpr InputKind INPUT_SCRIPT{"a script file", 64 * INPUT_MIB};
// Bathymetry rasters for the grid builder (a global 15-second GEBCO is 7.5 GB).
constexpr InputKind INPUT_RASTER{"a bathymetry raster", 65536 * INPUT_MIB};
// Images the program has just drawn, checked before they are renamed into place.
constexpr InputKind INPUT_PNG_CHECK{"a drawn image", 1024 * INPUT_MIB};
// A finite-fault grid of 3600 cells is a few hundred kilobytes.
constexpr InputKind INPUT_QUICK_FF_GRID{"a finite-fault grid file", 64 * INPUT_MIB};
constexpr InputKind INPUT_GAUGES{"a gauge file", 16 * INPUT_MIB};
// A QuakeML event is a few kilobytes, a catalogue export of thousands of events megabytes.
constexpr InputKind INPUT_QUAKEML{"a QuakeML file", 64 * INPUT_MIB};
// A published finite-fault model has hundreds of subfaults of a hundred bytes each.
constexpr InputKind INPUT_FINITE_FAULT{"a finite-fault model", 64 * INPUT_MIB};
// A forecast database's build.txt and index.csv: a line per unit source.
constexpr InputKind INPUT_FORECAST_DB{"a forecast database file", 16 * INPUT_MIB};
// A buoy or tide-gauge record: a day at one sample a second is a few megabytes.
constexpr InputKind INPUT_OBSERVED{"an observed record", 64 * INPUT_MIB};

// Opens path for reading when it is a regular file within kind's cap; nullptr and
// *error ("PATH: REASON") otherwise, *reason (when given) holding REASON
// alone ("Is a directory", "Is a pipe (FIFO), not a regular file", "No such file or
// directory", ...). The stream is binary; the caller closes it with fclose.
FILE *input_file_open(const std::filesystem::path &path, const InputKind &kind, std::string *error,
                      std::string *reason = nullptr);

// The whole file in *bytes under the same rule; false with *error on any refusal or
// read error (then *bytes is empty).
bool input_file_read(const std::filesystem::path &path, const InputKind &kind, std::string *bytes,
                     std::string *error);

// True when nothing of that name exists (not even a dangling symlink): the case where
// optional files such as the coast override or the colour settings are simply absent.
bool input_file_absent(const std::filesystem::path &path);

// Lines of a file read whole, the way fgets with a buffer of max_line + 1 bytes reads
// them: next() gives each line without its line feed; a piece holds at most max_line
// bytes counting its line feed, so a longer line arrives in pieces, and *cut says that
// a piece filled max_line bytes with no line feed in it. Each byte is looked at once.
struct InputLines {
    InputLines(std::string_view text, size_t max_line) : rest(text), max_line(max_line) {}
    bool next(std::string_view *line, bool *cut = nullptr);
    // Skips what is left of a line whose first piece was cut.
    void skip_rest_of_line();

    std::string_view rest;
    size_t max_line;
};
