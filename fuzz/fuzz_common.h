/*
 * What every harness shares: the input as a file on disk (most readers take a path).
 *
 * Each harness defines LLVMFuzzerTestOneInput. Built with clang and -fsanitize=fuzzer it
 * is a libFuzzer program (./fuzz runs those); built with any compiler and
 * replay_main.cpp it feeds saved inputs to the same function (./test replays the corpus
 * and the regressions that way, normally and under the sanitizers).
 */
#pragma once

#include "core/grid.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// A private directory for this process's input files, made on first use and removed
// when the process exits (fuzz/fuzz clears those of processes that crashed).
inline const std::filesystem::path &fuzz_temp_dir() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path d = std::filesystem::temp_directory_path() /
                                  ("tsunami_fuzz_" + std::to_string((long)getpid()));
        std::filesystem::create_directories(d);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(fuzz_temp_dir(), ec);
        });
        return d;
    }();
    return dir;
}

// Writes the input to NAME in the private directory and returns its path.
inline std::string fuzz_input_file(const char *name, const uint8_t *data, size_t size) {
    std::string path = (fuzz_temp_dir() / name).string();
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
