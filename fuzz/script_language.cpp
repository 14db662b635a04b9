// The scripted mode's command language: every line of the input parsed on its own.
#include "fuzz/fuzz_common.h"
#include "platform/script_language.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ScriptCommand command;
        std::string error;
        (void)plat_script_parse_line(text.substr(start, end - start), &command, &error);
        start = end + 1;
    }
    return 0;
}
