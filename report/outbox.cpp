/*
 * Outbox path, JSON string writer, time texts and the all-or-nothing packet append.
 */
#include "report/outbox.h"

#include "report/report_host.h"
#include "report/report_link.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static const char OUTBOX_NAME[] = "qorva_ws_outbox.jsonl";

const std::filesystem::path &qorva_outbox_path(ReportLink *link) {
    std::filesystem::path &path = link->outbox.path;
    if (!path.empty()) return path;
    std::filesystem::path exe = g_qorva_host.program_path ? g_qorva_host.program_path() : std::filesystem::path();
    if (!exe.empty() && exe.has_parent_path())
        path = exe.parent_path() / OUTBOX_NAME;
    else
        path = OUTBOX_NAME;
    return path;
}

void qorva_set_outbox_path(ReportLink *link, const std::filesystem::path &path) {
    link->outbox.path = path;
}

// Length of the well-formed UTF-8 sequence at p (1 to 4), 0 when the bytes there are
// not one (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF);
// -1 when the text ends inside a sequence that was well-formed so far: a name cut to
// its field size in the middle of a character.
static int utf8_sequence_length(const unsigned char *p) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    int n;
    unsigned char lo = 0x80, hi = 0xBF;   // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c == 0xE0) n = 3, lo = 0xA0;
    else if (c == 0xED) n = 3, hi = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF) n = 3;
    else if (c == 0xF0) n = 4, lo = 0x90;
    else if (c == 0xF4) n = 4, hi = 0x8F;
    else if (c >= 0xF1 && c <= 0xF3) n = 4;
    else return 0;
    for (int i = 1; i < n; i++) {
        if (p[i] == 0) return -1;
        if (p[i] < (i == 1 ? lo : 0x80) || p[i] > (i == 1 ? hi : 0xBF)) return 0;
    }
    return n;
}

// The outbox is read by strict JSON readers, so what goes into it is valid UTF-8: a
// character cut off at the end of a text is left out, and every byte that does not
// belong to a well-formed character is written as U+FFFD.
void qorva_json_escape_append(std::string &out, const char *text) {
    out += '"';
    if (text) {
        for (const unsigned char *p = (const unsigned char *)text; *p;) {
            unsigned char c = *p;
            if (c >= 0x80) {
                int n = utf8_sequence_length(p);
                if (n < 0) break;
                if (n == 0) {
                    out += "\xEF\xBF\xBD";
                    p++;
                } else {
                    out.append((const char *)p, (size_t)n);
                    p += n;
                }
                continue;
            }
            p++;
            if (c == '"' || c == '\\') {
                out += '\\';
                out += (char)c;
            } else if (c == '\n') {
                out += "\\n";
            } else if (c == '\r') {
                out += "\\r";
            } else if (c == '\t') {
                out += "\\t";
            } else if (c < 32) {
                char buf[8];
                snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += (char)c;
            }
        }
    }
    out += '"';
}

void qorva_append_format(std::string &out, const char *format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n > 0) out.append(buf, (size_t)n < sizeof buf ? (size_t)n : sizeof buf - 1);
}

void qorva_append_key_string(std::string &out, const char *key, const char *value) {
    qorva_append_format(out, ",\"%s\":", key);
    qorva_json_escape_append(out, value);
}

void qorva_json_escape(FILE *out, const char *text) {
    std::string s;
    qorva_json_escape_append(s, text);
    fwrite(s.data(), 1, s.size(), out);
}

std::string qorva_time_text(int t) {
    int u = t + 30;
    int day = u / 86400 + 1;
    int minute_of_day = u / 60 - (u / 86400) * 1440;
    char buf[48];
    snprintf(buf, sizeof buf, "%d日 %02d:%02d", day, minute_of_day / 60, minute_of_day % 60);
    return buf;
}

static bool outbox_append_failed(ReportOutbox *outbox, int err) {
    outbox->failed_appends++;
    outbox->failing_appends++;
    outbox->last_errno = err ? err : EIO;
    return false;
}

// The outbox opened for writing, created when missing. Only a regular file: a FIFO in
// its place would block the run until some reader came (O_NONBLOCK makes that open
// fail at once), and a device is no outbox.
static FILE *open_outbox(const std::filesystem::path &path, int extra_flags) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | extra_flags,
                  0666);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        errno = err;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;   // said as "Invalid argument": the name is taken by something else
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *f = fdopen(fd, (extra_flags & O_APPEND) ? "ab" : "wb");
    if (!f) close(fd);
    return f;
}

bool qorva_outbox_append_packet(ReportLink *link, const std::string &packet) {
    ReportOutbox *outbox = &link->outbox;
    FILE *f = open_outbox(qorva_outbox_path(link), O_APPEND);
    if (!f) return outbox_append_failed(outbox, errno);
    long before = -1;
    if (fseek(f, 0, SEEK_END) == 0) before = ftell(f);
    errno = 0;
    bool ok = fwrite(packet.data(), 1, packet.size(), f) == packet.size();
    ok = (fflush(f) == 0) && ok;
    int err = ok ? 0 : errno;
    if (!ok && before >= 0) {
        // Take the broken line back out so the peer never reads half a packet.
        if (ftruncate(fileno(f), before) != 0) { /* nothing more to do */ }
    }
    if (fclose(f) != 0 && ok) ok = false, err = errno;
    if (!ok) return outbox_append_failed(outbox, err);
    outbox->failing_appends = 0;
    return true;
}

int qorva_outbox_failed_append_count(const ReportLink *link) { return link->outbox.failed_appends; }
int qorva_outbox_failing_append_count(const ReportLink *link) { return link->outbox.failing_appends; }
std::string qorva_outbox_last_error(const ReportLink *link) {
    return link->outbox.last_errno ? strerror(link->outbox.last_errno) : "";
}

void qorva_outbox_truncate(ReportLink *link) {
    const std::filesystem::path &path = qorva_outbox_path(link);
    link->outbox.failed_appends = 0;
    link->outbox.failing_appends = 0;
    link->outbox.last_errno = 0;
    if (FILE *f = open_outbox(path, O_TRUNC)) fclose(f);
}
