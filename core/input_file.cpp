/*
 * Input files under one rule; see core/input_file.h.
 */
#include "core/input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fills *error and *reason for a refusal.
void refuse(const std::filesystem::path &path, const std::string &why, std::string *error, std::string *reason) {
    if (error) *error = path.string() + ": " + why;
    if (reason) *reason = why;
}

std::string too_large(const InputKind &kind) {
    return "Larger than " + std::to_string(kind.max_bytes / INPUT_MIB) + " MB, too large for " + kind.what;
}

// The kind of a file that is not a regular file, in words.
std::string not_regular_reason(mode_t mode) {
    if (S_ISDIR(mode)) return strerror(EISDIR);
    if (S_ISFIFO(mode)) return "Is a pipe (FIFO), not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "Is a device, not a regular file";
    if (S_ISSOCK(mode)) return "Is a socket, not a regular file";
    return "Not a regular file";
}

// Opens without blocking and judges the opened descriptor; -1 with *error on refusal.
int open_checked(const std::filesystem::path &path, const InputKind &kind, uint64_t *size, std::string *error,
                 std::string *reason) {
    if (path.empty()) {
        if (error) *error = std::string("no file name given for ") + kind.what;
        if (reason) *reason = "No file name given";
        return -1;
    }
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        refuse(path, strerror(errno), error, reason);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        refuse(path, strerror(errno), error, reason);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        refuse(path, not_regular_reason(st.st_mode), error, reason);
        ::close(fd);
        return -1;
    }
    if ((uint64_t)st.st_size > kind.max_bytes) {
        refuse(path, too_large(kind), error, reason);
        ::close(fd);
        return -1;
    }
    // Regular files never block; clear the flag so stdio sees an ordinary descriptor.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    *size = (uint64_t)st.st_size;
    return fd;
}

}  // namespace

FILE *input_file_open(const std::filesystem::path &path, const InputKind &kind, std::string *error,
                      std::string *reason) {
    uint64_t size = 0;
    int fd = open_checked(path, kind, &size, error, reason);
    if (fd < 0) return nullptr;
    FILE *f = fdopen(fd, "rb");
    if (!f) {
        refuse(path, strerror(errno), error, reason);
        ::close(fd);
    }
    return f;
}

bool input_file_read(const std::filesystem::path &path, const InputKind &kind, std::string *bytes,
                     std::string *error) {
    bytes->clear();
    uint64_t size = 0;
    int fd = open_checked(path, kind, &size, error, nullptr);
    if (fd < 0) return false;
    std::string data;
    data.resize((size_t)size);
    size_t got = 0;
    // Reads what fstat promised; a file that grows meanwhile gives at most one more
    // byte, which tells it grew past the cap.
    for (;;) {
        if (got == data.size()) {
            if (got > kind.max_bytes) break;
            data.resize(got + 1 > kind.max_bytes ? (size_t)kind.max_bytes + 1 : std::max<size_t>(got * 2, got + 4096));
        }
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            refuse(path, strerror(errno), error, nullptr);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        got += (size_t)n;
    }
    ::close(fd);
    if (got > kind.max_bytes) {
        refuse(path, too_large(kind), error, nullptr);
        return false;
    }
    data.resize(got);
    *bytes = std::move(data);
    return true;
}

bool input_file_absent(const std::filesystem::path &path) {
    struct stat st;
    return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool InputLines::next(std::string_view *line, bool *cut) {
    if (rest.empty() || max_line == 0) return false;
    const size_t look = rest.size() < max_line ? rest.size() : max_line;
    const void *lf = look ? memchr(rest.data(), '\n', look) : nullptr;
    if (lf) {
        size_t n = (size_t)((const char *)lf - rest.data());
        *line = rest.substr(0, n);
        rest.remove_prefix(n + 1);
        if (cut) *cut = false;
        return true;
    }
    // No line feed within reach: the end of the file, or a piece of a longer line.
    *line = rest.substr(0, look);
    rest.remove_prefix(look);
    if (cut) *cut = look == max_line;
    return true;
}

void InputLines::skip_rest_of_line() {
    const void *lf = memchr(rest.data(), '\n', rest.size());
    if (!lf) {
        rest = {};
        return;
    }
    rest.remove_prefix((size_t)((const char *)lf - rest.data()) + 1);
}
