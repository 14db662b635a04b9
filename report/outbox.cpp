/*
 * Outbox path, JSON string writer, time texts and the all-or-nothing packet append.
 */
#include "report/outbox.h"

#include "report/report_host.h"

#include <cstdarg>
#include <cstdio>
#include <unistd.h>

std::filesystem::path g_qorva_outbox_path_buf;

static const char OUTBOX_NAME[] = "qorva_ws_outbox.jsonl";

void qorva_outbox_path() {
    if (!g_qorva_outbox_path_buf.empty()) return;
    std::filesystem::path exe = g_qorva_host.program_path ? g_qorva_host.program_path() : std::filesystem::path();
    if (!exe.empty() && exe.has_parent_path())
        g_qorva_outbox_path_buf = exe.parent_path() / OUTBOX_NAME;
    else
        g_qorva_outbox_path_buf = OUTBOX_NAME;
}

void qorva_set_outbox_path(const std::filesystem::path &path) {
    g_qorva_outbox_path_buf = path;
}

void qorva_json_escape_append(std::string &out, const char *text) {
    out += '"';
    if (text) {
        for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
            unsigned char c = *p;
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

bool qorva_outbox_append_packet(const std::string &packet) {
    qorva_outbox_path();
    FILE *f = fopen(g_qorva_outbox_path_buf.c_str(), "ab");
    if (!f) return false;
    long before = -1;
    if (fseek(f, 0, SEEK_END) == 0) before = ftell(f);
    bool ok = fwrite(packet.data(), 1, packet.size(), f) == packet.size();
    ok = (fflush(f) == 0) && ok;
    if (!ok && before >= 0) {
        // Take the broken line back out so the peer never reads half a packet.
        if (ftruncate(fileno(f), before) != 0) { /* nothing more to do */ }
    }
    ok = (fclose(f) == 0) && ok;
    return ok;
}

void qorva_outbox_truncate() {
    qorva_outbox_path();
    if (FILE *f = fopen(g_qorva_outbox_path_buf.c_str(), "wb")) fclose(f);
}
