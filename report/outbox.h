/*
 * The peer's outbox: a JSON-lines file beside the executable that the peer warning
 * system reads while this program appends to it. A packet is one line; it is written in
 * one open/append/close cycle so a reader never sees a line in the making stay broken:
 * when any write or the close fails, the file is cut back to its length before the packet.
 */
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

// One link's outbox: where it is and how its appends fared.
struct ReportOutbox {
    std::filesystem::path path;   // empty until first used (see qorva_outbox_path)
    int failed_appends = 0;       // since the outbox was last emptied
    int failing_appends = 0;      // in a row up to now, 0 again after a packet went out
    int last_errno = 0;           // reason of the last failure, 0 = none
};

struct ReportLink;

// The link's outbox path, filled when empty: "qorva_ws_outbox.jsonl" in the executable's
// directory, or in the current directory when the executable's path is unknown.
const std::filesystem::path &qorva_outbox_path(ReportLink *link);
// Puts the outbox somewhere else (the batch runner's --out directory).
void qorva_set_outbox_path(ReportLink *link, const std::filesystem::path &path);

// Writes text as a JSON string, quotes included; null writes "". The result is valid
// UTF-8: a character cut off at the end of text is left out, bytes that are no
// well-formed character become U+FFFD.
void qorva_json_escape(FILE *out, const char *text);
void qorva_json_escape_append(std::string &out, const char *text);

// printf-style append to a packet being built.
void qorva_append_format(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Appends ,"key":"value" with the value escaped.
void qorva_append_key_string(std::string &out, const char *key, const char *value);

// "%d日 %02d:%02d": day, hour and minute of a model second, the minute rounded.
std::string qorva_time_text(int t);

// Appends one complete packet (ending in a line feed) to the outbox. Returns false and
// leaves the file as it was when it cannot be opened or written completely.
bool qorva_outbox_append_packet(ReportLink *link, const std::string &packet);

// Empties the outbox (creates it when missing) and forgets earlier failed appends.
// Failures are ignored.
void qorva_outbox_truncate(ReportLink *link);

// Appends that failed since the outbox was last emptied (their packets are lost or, for
// queued observations, offered again), appends that failed in a row up to now (0 once
// a packet went out), and the system's reason for the last failure ("" when none).
int qorva_outbox_failed_append_count(const ReportLink *link);
int qorva_outbox_failing_append_count(const ReportLink *link);
std::string qorva_outbox_last_error(const ReportLink *link);
