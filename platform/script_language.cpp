/*
 * Parser of the scripted-mode language; see platform/script_language.h.
 */
#include "platform/script_language.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// Turns one line of a script into a ScriptCommand, or into an error message that says what was
// expected. The line is first split into words with their offsets. The first word then selects a
// branch, which checks the word count and converts the arguments with the small parsers above it.
// Free text is cut from the raw line at those offsets, so its inner spacing survives. The
// functions share no mutable state, and each branch fills a local command that reaches the caller
// only after all its checks pass.
struct KeyName {
    const char *name;
    int vk;
};

// Single letters and digits are resolved before this table is searched. No entry may have code 0,
// because the lookup returns 0 for an unknown name.
const KeyName k_key_names[] = {
    {"Space", PLAT_VK_SPACE},     {"Enter", PLAT_VK_RETURN},       {"Esc", PLAT_VK_ESCAPE},
    {"Tab", PLAT_VK_TAB},         {"Up", PLAT_VK_UP},              {"Down", PLAT_VK_DOWN},
    {"Left", PLAT_VK_LEFT},       {"Right", PLAT_VK_RIGHT},        {"PageUp", PLAT_VK_PRIOR},
    {"PageDown", PLAT_VK_NEXT},   {"Delete", PLAT_VK_DELETE},      {"Backspace", PLAT_VK_BACK},
    {"Plus", PLAT_VK_OEM_PLUS},   {"Minus", PLAT_VK_OEM_MINUS},    {"Comma", PLAT_VK_OEM_COMMA},
    {"Period", PLAT_VK_OEM_PERIOD}, {"LBracket", PLAT_VK_OEM_4},   {"RBracket", PLAT_VK_OEM_6},
};

bool iequals(const std::string &a, const char *b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    // Both strings must end together, otherwise "Page" would match "PageUp".
    return i == a.size() && !b[i];
}

// Accepts a word only if all of it is a decimal number, with an optional sign. *out is left alone
// on failure, so defaults set by the caller survive.
bool parse_int(const std::string &s, int *out) {
    if (s.empty()) return false;
    // strtol sets errno on overflow but does not clear it on success, so a stale value would
    // reject a good number.
    errno = 0;
    char *end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // "12px" stops at 'p', so *end is not zero and the word is refused. The limit of one billion
    // either way keeps the cast to int lossless where long is wider.
    if (errno || *end || v < -1000000000L || v > 1000000000L) return false;
    *out = (int)v;
    return true;
}

// Words of the line up to a comment; pos[i] is where word i starts in the line.
void split_words(const std::string &line, std::vector<std::string> *words, std::vector<size_t> *pos) {
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace((unsigned char)line[i])) ++i;
        // '#' is tested only where a word would start, so "a#b" stays one word while "a #b" ends
        // after "a".
        if (i >= line.size() || line[i] == '#') break;
        size_t start = i;
        while (i < line.size() && !std::isspace((unsigned char)line[i])) ++i;
        words->push_back(line.substr(start, i - start));
        pos->push_back(start);
    }
}

// "X Y" or "@GX,GY" starting at word k; advances k.
bool parse_point(const std::vector<std::string> &w, size_t *k, ScriptCommand *c, std::string *error) {
    // The grid form must be a single word: "@3,4" gives x=3, y=4, but "@3, 4" is split at the
    // blank and fails on the empty part after the comma.
    if (*k < w.size() && !w[*k].empty() && w[*k][0] == '@') {
        std::string cell = w[*k].substr(1);
        size_t comma = cell.find(',');
        if (comma == std::string::npos || !parse_int(cell.substr(0, comma), &c->x) ||
            !parse_int(cell.substr(comma + 1), &c->y)) {
            *error = "expected @GX,GY, got \"" + w[*k] + "\"";
            return false;
        }
        c->at_grid = true;
        ++*k;
        return true;
    }
    if (*k + 1 >= w.size() || !parse_int(w[*k], &c->x) || !parse_int(w[*k + 1], &c->y)) {
        *error = "expected X Y or @GX,GY";
        return false;
    }
    *k += 2;
    return true;
}

// Trailing "+shift" / "+ctrl" words, as far as allowed.
bool parse_modifiers(const std::vector<std::string> &w, size_t k, bool allow_shift, ScriptCommand *c,
                     std::string *error) {
    // Starting at or past the end is fine and means no modifiers. Repeated words are harmless, and
    // any other word is an error, so this also catches surplus arguments.
    for (; k < w.size(); ++k) {
        if (allow_shift && iequals(w[k], "+shift")) c->shift = true;
        else if (iequals(w[k], "+ctrl")) c->ctrl = true;
        else {
            *error = "unexpected \"" + w[k] + "\"";
            return false;
        }
    }
    return true;
}

// Works in one pass from the left, so an escaped backslash followed by n yields a backslash and
// the letter n, not a line feed. A backslash before any other character, or at the very end, is
// kept.
std::string unescape(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[i + 1];
            if (n == 'n') { out += '\n'; ++i; continue; }
            if (n == 't') { out += '\t'; ++i; continue; }
            if (n == '\\') { out += '\\'; ++i; continue; }
        }
        out += s[i];
    }
    return out;
}

// Trailing blanks are trimmed here, before unescape runs, so a typed text can still end in a tab
// or line feed written as an escape.
std::string rest_of_line(const std::string &line, size_t from) {
    size_t end = line.size();
    // The comment rule also holds here: " #" ends the text.
    for (size_t i = from; i < line.size(); ++i)
        if (line[i] == '#' && (i == from || std::isspace((unsigned char)line[i - 1]))) { end = i; break; }
    std::string s = line.substr(from, end - from);
    while (!s.empty() && std::isspace((unsigned char)s.back())) s.pop_back();
    return s;
}

}  // namespace

// Letters and digits use their uppercase ASCII value as the code, so "a" and "A" both give 65.
// Returns 0 when the name is unknown.
int plat_script_key_code(const std::string &name) {
    if (name.size() == 1) {
        unsigned char ch = (unsigned char)std::toupper((unsigned char)name[0]);
        if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) return ch;
    }
    for (const KeyName &k : k_key_names)
        if (iequals(name, k.name)) return k.vk;
    return 0;
}

bool plat_script_parse_line(const std::string &line, ScriptCommand *out, std::string *error) {
    std::vector<std::string> w;
    std::vector<size_t> pos;
    split_words(line, &w, &pos);
    // The caller's command is reset before anything can fail, so a malformed line leaves op None
    // rather than the previous command.
    ScriptCommand c;
    *out = c;
    if (w.empty()) return true;
    // Command words are compared case-sensitively, unlike key names, modifiers and reply words.
    const std::string &cmd = w[0];
    size_t n = w.size();
    auto fail = [&](const std::string &msg) {
        *error = cmd + ": " + msg;
        return false;
    };
    std::string err;

    if (cmd == "tick") {
        c.op = ScriptOp::Tick;
        // A bare "tick" keeps the default count of 1, and "tick 0" is accepted.
        if (n > 2 || (n == 2 && (!parse_int(w[1], &c.count) || c.count < 0))) return fail("expected tick [N], N >= 0");
    } else if (cmd == "resize") {
        c.op = ScriptOp::Resize;
        if (n != 3 || !parse_int(w[1], &c.width) || !parse_int(w[2], &c.height) || c.width < 1 ||
            c.height < 1 || c.width > SCRIPT_RESIZE_MAX || c.height > SCRIPT_RESIZE_MAX)
            return fail("expected resize W H with sizes 1.." + std::to_string(SCRIPT_RESIZE_MAX));
    } else if (cmd == "key") {
        c.op = ScriptOp::Key;
        if (n < 2) return fail("expected key NAME [+shift] [+ctrl]");
        c.key = plat_script_key_code(w[1]);
        if (!c.key) return fail("unknown key name \"" + w[1] + "\"");
        if (!parse_modifiers(w, 2, true, &c, &err)) return fail(err);
    } else if (cmd == "shiftup") {
        c.op = ScriptOp::ShiftUp;
        if (n != 1) return fail("takes no arguments");
    } else if (cmd == "move" || cmd == "up" || cmd == "down" || cmd == "wheel") {
        c.op = cmd == "move" ? ScriptOp::Move : cmd == "up" ? ScriptOp::Up : cmd == "down" ? ScriptOp::Down : ScriptOp::Wheel;
        size_t k = 1;
        if (!parse_point(w, &k, &c, &err)) return fail(err);
        // The count sits between the point and the modifiers. For "wheel 10 20 -3 +ctrl"
        // parse_point leaves k at 3, so notches is -3 and modifiers start at word 4; with "wheel
        // @2,5 -3" k is 2.
        if (c.op == ScriptOp::Wheel) {
            if (k >= n || !parse_int(w[k], &c.notches) || c.notches < -SCRIPT_WHEEL_NOTCHES_MAX ||
                c.notches > SCRIPT_WHEEL_NOTCHES_MAX)
                return fail("expected wheel X Y N [+ctrl] with N in -" + std::to_string(SCRIPT_WHEEL_NOTCHES_MAX) +
                            ".." + std::to_string(SCRIPT_WHEEL_NOTCHES_MAX));
            ++k;
            if (!parse_modifiers(w, k, false, &c, &err)) return fail(err);
        } else {
            // Modifiers on move and up let a script hold Ctrl through a pan drag.
            if (!parse_modifiers(w, k, true, &c, &err)) return fail(err);
        }
    } else if (cmd == "window") {
        c.op = ScriptOp::Window;
        if (n != 2) return fail("expected window NAME");
        c.text = w[1];
    } else if (cmd == "click" || cmd == "focus") {
        c.op = cmd == "click" ? ScriptOp::Click : ScriptOp::Focus;
        if (n != 2 || !parse_int(w[1], &c.id)) return fail("expected " + cmd + " ID");
    } else if (cmd == "type") {
        c.op = ScriptOp::Type;
        if (n < 2 || !parse_int(w[1], &c.id)) return fail("expected type ID TEXT");
        // In "type 7  a  b" the ID starts at offset 5 and ends at 6; skipping blanks reaches 8, so
        // the text is "a  b" with both inner blanks. "type 7" alone gives an empty text.
        size_t after_id = pos[1] + w[1].size();
        while (after_id < line.size() && std::isspace((unsigned char)line[after_id])) ++after_id;
        c.text = unescape(rest_of_line(line, after_id));
    } else if (cmd == "answer") {
        c.op = ScriptOp::Answer;
        if (n < 2) return fail("expected answer PATH or answer cancel");
        // Paths may contain blanks and are not unescaped, so backslashes in them stay as written.
        c.text = rest_of_line(line, pos[1]);
        // Only the lone word counts: "answer cancel x" is the path "cancel x".
        c.cancel = (n == 2 && w[1] == "cancel");
    } else if (cmd == "reply") {
        c.op = ScriptOp::Reply;
        if (n != 2) return fail("expected reply ok|yes|no|cancel");
        if (iequals(w[1], "ok")) c.reply = PlatBoxResult::Ok;
        else if (iequals(w[1], "yes")) c.reply = PlatBoxResult::Yes;
        else if (iequals(w[1], "no")) c.reply = PlatBoxResult::No;
        else if (iequals(w[1], "cancel")) c.reply = PlatBoxResult::Cancel;
        else return fail("expected ok, yes, no or cancel");
    } else if (cmd == "clock") {
        c.op = ScriptOp::Clock;
        // A missing or surplus argument becomes an empty string, so both end in the same error
        // below.
        std::string s = n == 2 ? w[1] : "";
        if (!s.empty() && s[0] == '+') s = s.substr(1);
        char *end = nullptr;
        errno = 0;
        c.seconds = s.empty() ? -1 : std::strtod(s.c_str(), &end);
        // The empty test must come first, since end is still null in that case. strtod also reads
        // "inf" and "nan", which isfinite turns away.
        if (s.empty() || errno || *end || !std::isfinite(c.seconds) || c.seconds < 0 || c.seconds > 1e9)
            return fail("expected clock +S with S seconds >= 0");
    } else if (cmd == "screenshot") {
        c.op = ScriptOp::Screenshot;
        if (n < 2) return fail("expected screenshot PATH");
        c.text = rest_of_line(line, pos[1]);
    } else if (cmd == "quit") {
        c.op = ScriptOp::Quit;
        if (n != 1) return fail("takes no arguments");
    } else {
        *error = "unknown command \"" + cmd + "\"";
        return false;
    }
    *out = c;
    return true;
}
