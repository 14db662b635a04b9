/*
 * Command line of tsunami_batch: one options structure filled by one parse function.
 *
 * The parser is a plain loop over the arguments; an option that takes a value accepts
 * both "--name VALUE" and "--name=VALUE". Anything it cannot use is an error with its
 * own one-line reason, which main prints above the usage text before exiting with 2.
 */
#pragma once

#include <string>

struct BatchOptions {
    std::string data_file;   // the grid file, the one positional argument
    bool help = false;       // --help: usage on standard output, exit 0
    bool info = false;       // --info: load the grid and print its summary
};

enum BatchParseResult {
    BATCH_PARSE_OK,
    BATCH_PARSE_HELP,    // --help was given; nothing else was checked
    BATCH_PARSE_ERROR,   // *error says why
};

BatchParseResult parse_batch_options(int argc, const char *const *argv, BatchOptions *options, std::string *error);

// The usage text, ending in a line break.
const char *batch_usage_text();
