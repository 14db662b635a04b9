/*
 * Argument parsing for tsunami_batch; see options.h.
 */
#include "tools/batch/options.h"

#include <cstring>

const char *batch_usage_text() {
    return "Usage: tsunami_batch DATA_FILE [options]\n"
           "\n"
           "Loads the grid file DATA_FILE (tsunami_data.bin) without a window.\n"
           "\n"
           "Options:\n"
           "  --info     print a summary of the grid and its stations, then exit\n"
           "  --help     show this text\n";
}

namespace {

// Walks argv; hands out option names and their values.
struct ArgCursor {
    int argc;
    const char *const *argv;
    int next = 1;

    bool done() const { return next >= argc; }
    const char *take() { return argv[next++]; }
};

// Splits "--name=value" into name and value; value is null without "=".
void split_option(const char *arg, std::string *name, const char **inline_value) {
    const char *eq = strchr(arg, '=');
    if (eq) {
        name->assign(arg, eq - arg);
        *inline_value = eq + 1;
    } else {
        name->assign(arg);
        *inline_value = nullptr;
    }
}

// The value of an option that needs one: inline after "=" or the next argument.
[[maybe_unused]] bool take_value(ArgCursor &args, const std::string &name, const char *inline_value,
                                 const char **value, std::string *error) {
    if (inline_value) {
        *value = inline_value;
        return true;
    }
    if (args.done()) {
        *error = "option " + name + " needs a value";
        return false;
    }
    *value = args.take();
    return true;
}

bool refuse_value(const std::string &name, const char *inline_value, std::string *error) {
    if (!inline_value) return true;
    *error = "option " + name + " takes no value";
    return false;
}

}  // namespace

BatchParseResult parse_batch_options(int argc, const char *const *argv, BatchOptions *options, std::string *error) {
    *options = BatchOptions{};
    ArgCursor args{argc, argv};
    bool positional_only = false;
    bool have_data_file = false;

    while (!args.done()) {
        const char *arg = args.take();
        if (positional_only || arg[0] != '-' || strcmp(arg, "-") == 0) {
            if (have_data_file) {
                *error = std::string("unexpected argument: ") + arg;
                return BATCH_PARSE_ERROR;
            }
            options->data_file = arg;
            have_data_file = true;
            continue;
        }
        if (strcmp(arg, "--") == 0) {
            positional_only = true;
            continue;
        }

        std::string name;
        const char *inline_value;
        split_option(arg, &name, &inline_value);

        if (name == "--help" || name == "-h") {
            options->help = true;
            return BATCH_PARSE_HELP;
        } else if (name == "--info") {
            if (!refuse_value(name, inline_value, error)) return BATCH_PARSE_ERROR;
            options->info = true;
        } else {
            *error = "unknown option: " + name;
            return BATCH_PARSE_ERROR;
        }
    }

    if (!have_data_file) {
        *error = "missing DATA_FILE";
        return BATCH_PARSE_ERROR;
    }
    return BATCH_PARSE_OK;
}
