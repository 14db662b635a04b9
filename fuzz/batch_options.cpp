// tsunami_batch's command line: the input is the argument list, one argument per line.
#include "fuzz/fuzz_common.h"
#include "tools/batch/options.h"

#include <vector>

// Splits the input at newlines into arguments behind a fixed program name, parses them, and works
// out the step count only for options the parser accepted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<std::string> words{"tsunami_batch"};
    std::string text(reinterpret_cast<const char *>(data), size);
    size_t start = 0;
    // The cap of 64 includes the program name, so at most 63 lines become arguments. An empty line
    // between two newlines becomes an empty argument.
    while (start < text.size() && words.size() < 64) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char *> argv;
    for (const std::string &w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    BatchOptions options;
    std::string error;
    if (parse_batch_options((int)words.size(), argv.data(), &options, &error) == BATCH_PARSE_OK)
        (void)batch_step_count(options);
    return 0;
}
