/*
 * A full disk for tests, without a file system to fill: while a FullDisk lives, this
 * process cannot make any file longer than `bytes` (RLIMIT_FSIZE; the SIGXFSZ that the
 * kernel sends with the refusal is ignored, so writes just fail with EFBIG, as
 * they fail with ENOSPC on a full disk). The limit is lifted again when it goes.
 *
 * Also the helpers that check "nothing half-written": a directory holds exactly the
 * named files, no temporary ones.
 */
#pragma once

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>

struct FullDisk {
    struct rlimit saved {};
    void (*saved_handler)(int) = SIG_DFL;
    explicit FullDisk(rlim_t bytes) {
        saved_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, saved_handler);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;
};

// Names of the entries of dir, sorted.
inline std::set<std::string> directory_names(const std::filesystem::path &dir) {
    std::set<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}
