/*
 * Files written whole or not at all; see core/atomic_file.h.
 *
 * The temporary name is the target's name with ".tmp-PID-N" appended, in the same
 * directory, so the final rename never crosses a file system and is atomic.
 */
#include "core/atomic_file.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<unsigned> g_temp_counter{0};

void set_error(std::string *error, const std::filesystem::path &target, int err) {
    if (error) *error = "cannot write " + target.string() + ": " + std::strerror(err ? err : EIO);
}

}  // namespace

bool atomic_file_target_ok(const std::filesystem::path &target, std::string *error) {
    struct stat st;
    if (stat(target.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
    if (S_ISDIR(st.st_mode)) set_error(error, target, EISDIR);
    else if (error) *error = "cannot write " + target.string() + ": not a regular file";
    return false;
}

bool atomic_file_open(AtomicFile *out, const std::filesystem::path &target, std::string *error) {
    out->target = target;
    out->file = nullptr;
    // The rename would replace a directory's or a device's name with a file (as root
    // even /dev/full): only regular files are ever replaced.
    if (!atomic_file_target_ok(target, error)) return false;
    std::string suffix = ".tmp-" + std::to_string((long)getpid()) + "-" + std::to_string(g_temp_counter++);
    out->temp = target;
    out->temp += suffix;
    // "x": never reuse a file someone else left under that name.
    out->file = std::fopen(out->temp.c_str(), "wbx");
    if (!out->file) {
        set_error(error, target, errno);
        return false;
    }
    return true;
}

bool atomic_file_commit(AtomicFile *out, std::string *error) {
    if (!out->file) {
        set_error(error, out->target, EBADF);
        return false;
    }
    int err = 0;
    if (std::ferror(out->file)) err = errno ? errno : EIO;
    errno = 0;
    if (std::fflush(out->file) != 0 && !err) err = errno;
    if (std::fclose(out->file) != 0 && !err) err = errno ? errno : EIO;
    out->file = nullptr;
    if (!err && std::rename(out->temp.c_str(), out->target.c_str()) != 0) err = errno;
    if (err) {
        std::remove(out->temp.c_str());
        set_error(error, out->target, err);
        return false;
    }
    return true;
}

void atomic_file_abandon(AtomicFile *out) {
    if (out->file) std::fclose(out->file);
    out->file = nullptr;
    if (!out->temp.empty()) std::remove(out->temp.c_str());
}

bool write_file_atomically(const std::filesystem::path &target, const void *bytes, size_t size, std::string *error) {
    AtomicFile out;
    if (!atomic_file_open(&out, target, error)) return false;
    if (size > 0 && std::fwrite(bytes, 1, size, out.file) != size) {
        int err = errno;
        atomic_file_abandon(&out);
        set_error(error, target, err);
        return false;
    }
    return atomic_file_commit(&out, error);
}

// The process id in NAME's ".tmp-PID-N" suffix, or 0 when the name has none.
static long temp_suffix_pid(const std::string &name) {
    for (size_t at = name.find(".tmp-"); at != std::string::npos; at = name.find(".tmp-", at + 1)) {
        const char *p = name.c_str() + at + 5;
        char *end = nullptr;
        long pid = strtol(p, &end, 10);
        if (end == p || *end != '-' || pid <= 0) continue;
        const char *n = end + 1;
        if (!isdigit((unsigned char)*n)) continue;
        return pid;
    }
    return 0;
}

int atomic_file_remove_stale(const std::filesystem::path &dir) {
    int removed = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const long pid = temp_suffix_pid(it->path().filename().string());
        // kill(pid, 0) fails with ESRCH only when no such process runs.
        if (pid == 0 || !(kill((pid_t)pid, 0) != 0 && errno == ESRCH)) continue;
        std::error_code rm;
        if (std::filesystem::remove_all(it->path(), rm) > 0 && !rm) removed++;
    }
    return removed;
}
