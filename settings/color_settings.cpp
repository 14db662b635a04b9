/*
 * Colour settings: parser, file writer and reader, edit box texts, scale commands.
 * See settings/color_settings.h for the text syntax and the file layout.
 */
#include "settings/color_settings.h"

#include "core/atomic_file.h"
#include "core/input_file.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// Parser
// ---------------------------------------------------------------------------

static int parse_fail(std::string *error, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Formats the message, cut to 255 characters by the buffer, and returns 0, so the parser can
// report and leave in one statement. A null error pointer drops the message.
static int parse_fail(std::string *error, const char *format, ...) {
    char message[COLOR_SETTINGS_ERROR_MAX];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (error) *error = message;
    return 0;
}

static bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Reads height and colour pairs in a loop, sorts them, rejects near-equal heights and then copies
// them out. keys and count are written just before the successful return, so on failure both keep
// what they held. keys needs room for COLOR_KEY_CAPACITY entries and count must not be null; error
// may be.
int parse_color_keyframes_text(const char *text, ColorKey keys[COLOR_KEY_CAPACITY], int *count,
                               std::string *error) {
    ColorKey parsed[COLOR_KEY_CAPACITY];
    int n = 0;
    if (!text || !text[0]) return parse_fail(error, "Need at least two settings.");

    const char *p = text;
    // One turn takes one setting: skip separators, read the number, find the colour, skip the rest
    // of the line. "0.5,#0000ff low; 2 #ff0000" gives blue at 0.5 m and red at 2 m; "low" is
    // passed over as text behind the colour.
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == ';') p++;
        if (!*p) break;

        char *end = nullptr;
        float height = strtof(p, &end);
        // "nan" and "inf" convert too, but a scale needs heights it can order.
        if (end == p || !std::isfinite(height)) return parse_fail(error, "Expected height number near: %.24s", p);

        // The colour is the first '#' after the number; a comma or words between are ignored.
        const char *hash = strchr(end, '#');
        if (!hash) return parse_fail(error, "Missing #RRGGBB color after height %.3g", (double)height);
        for (int i = 1; i <= 6; i++)   // stops at the terminator, which is no hex digit
            if (!is_hex_digit(hash[i])) return parse_fail(error, "Bad color near height %.3g. Use #RRGGBB.", (double)height);
        // Tested before the store below, so n stays a valid index into parsed. A bad colour in the
        // surplus setting is reported ahead of the count.
        if (n >= COLOR_KEY_CAPACITY) return parse_fail(error, "Too many settings. Max is %d.", COLOR_KEY_CAPACITY);

        ColorKey &k = parsed[n++];
        k.height_m = height;
        // Two hex digits make a channel from 0 to 255: "1a" is 1 * 16 + 10 = 26.
        k.r = hex_value(hash[1]) * 16 + hex_value(hash[2]);
        k.g = hex_value(hash[3]) * 16 + hex_value(hash[4]);
        k.b = hex_value(hash[5]) * 16 + hex_value(hash[6]);

        // Whatever follows the colour on its line is a comment.
        p = hash + 7;
        while (*p && *p != '\n' && *p != ';') p++;
    }
    if (n < 2) return parse_fail(error, "Need at least two settings.");

    // Adjacent swaps until sorted: settings are few and usually typed in order.
    for (bool swapped = true; swapped;) {
        swapped = false;
        // The comparison is strict, so equal heights are not swapped and the passes come to an
        // end. Heights 3, 1, 2 become 1, 2, 3 in the first pass; the second swaps nothing and
        // stops.
        for (int i = 0; i + 1 < n; i++)
            if (parsed[i].height_m > parsed[i + 1].height_m) {
                ColorKey t = parsed[i];
                parsed[i] = parsed[i + 1];
                parsed[i + 1] = t;
                swapped = true;
            }
    }
    // Needs the sorted order: equal heights are then neighbours, so one pass over the pairs finds
    // them. "2" and "2.0" collide, as do heights less than 0.000001 m apart.
    for (int i = 1; i < n; i++)
        if (std::fabs((double)parsed[i].height_m - (double)parsed[i - 1].height_m) < 1e-6)
            return parse_fail(error, "Duplicate height %.3g.", (double)parsed[i].height_m);

    for (int i = 0; i < n; i++) keys[i] = parsed[i];
    *count = n;
    return 1;
}

// ---------------------------------------------------------------------------
// File location
// ---------------------------------------------------------------------------

std::filesystem::path color_settings_file_path() {
    // Picks by directory alone and does not look for an existing file: a writable program
    // directory wins even when the user's configuration directory holds a saved one. The loader
    // and the saver both ask here, so they agree on the place as long as the directory stays
    // writable or stays not writable.
    std::filesystem::path program = plat_program_path();
    std::filesystem::path dir = program.has_parent_path() ? program.parent_path() : std::filesystem::path();
    std::filesystem::path beside = dir.empty() ? std::filesystem::path(COLOR_SETTINGS_FILE_NAME)
                                               : dir / COLOR_SETTINGS_FILE_NAME;
    if (plat_directory_writable(dir)) return beside;
    std::filesystem::path config = plat_user_config_dir();
    if (config.empty()) return beside;
    return config / COLOR_SETTINGS_FILE_NAME;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

static int clamp_channel(int c) { return c < 0 ? 0 : (c > 255 ? 255 : c); }

static void append_block(std::string *out, const char *begin, const char *end, const ColorKey *keys, int count,
                         int custom, const char *builtin_text) {
    *out += begin;
    *out += '\n';
    if (custom && count > 0) {
        char line[96];
        for (int i = 0; i < count; i++) {
            // Nine significant digits bring a float back to exactly the same value when read. The
            // clamp keeps a channel at two hex digits: 300 would otherwise print as 12c and shift
            // the digits after it.
            snprintf(line, sizeof line, "%.9g,#%02x%02x%02x\n", (double)keys[i].height_m, clamp_channel(keys[i].r),
                     clamp_channel(keys[i].g), clamp_channel(keys[i].b));
            *out += line;
        }
    } else {
        // The built-in text line by line, LF only, empty lines dropped.
        std::string line;
        // The terminator is first handled like a line end, so a last line without a line break is
        // still written, and then it ends the loop. CR is dropped, so CR LF text comes out with
        // LF.
        for (const char *p = builtin_text;; p++) {
            if (*p == '\n' || !*p) {
                if (!line.empty()) *out += line + "\n";
                line.clear();
                if (!*p) break;
            } else if (*p != '\r') {
                line += *p;
            }
        }
    }
    *out += end;
    *out += '\n';
}

std::string color_settings_file_text() {
    std::string out = COLOR_SETTINGS_HEADER;
    out += '\n';
    char line[64];
    const struct {
        const char *name;
        int value;
    } flags[] = {
        {"cell_enabled", g_cell_color_custom_enabled}, {"cell_smooth", g_cell_color_smooth},
        {"coast_enabled", g_coast_color_custom_enabled}, {"coast_smooth", g_coast_color_smooth},
        {"coast_step", g_coast_color_step},
    };
    for (const auto &f : flags) {
        snprintf(line, sizeof line, "%s=%d\n", f.name, f.value ? 1 : 0);
        out += line;
    }
    out += '\n';
    append_block(&out, "CELL_BEGIN", "CELL_END", g_cell_color_keys, g_cell_color_key_count,
                 g_cell_color_custom_enabled, k_default_cell_color_text);
    out += '\n';
    append_block(&out, "COAST_BEGIN", "COAST_END", g_coast_color_keys, g_coast_color_key_count,
                 g_coast_color_custom_enabled, k_default_coast_color_text);
    return out;
}

int auto_save_color_settings(std::string *error) {
    std::filesystem::path path = color_settings_file_path();
    // The configuration directory may not exist yet on a fresh account.
    if (path.has_parent_path()) {
        // This overload does not throw when the creation fails, and ec is not looked at: if the
        // directory is still missing, the write below fails and reports it through error.
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    std::string text = color_settings_file_text();
    return write_file_atomically(path, text.data(), text.size(), error) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

namespace {

// One block's text as the file gave it, each line ended by LF, within the block size.
struct BlockText {
    std::string text;
    // Set by the first line that does not fit and not cleared again, so later, shorter lines are
    // dropped too and the text has no gap in its middle.
    bool full = false;
    int lines = 0;

    void append(const std::string &line) {
        const size_t capacity = COLOR_SETTINGS_BLOCK_BYTES - 1;   // room for the terminator
        if (full) return;
        if (text.size() + line.size() + 1 <= capacity) {
            text += line;
            text += '\n';
            lines++;
            return;
        }
        // Cut so that the block still ends with LF; everything after it is dropped.
        full = true;
        if (text.size() + 1 > capacity) return;
        // Leaves one character for the line feed. With 8180 characters held and a line of 20, 8191
        // - 1 - 8180 = 10 are taken, and the line feed brings the text to 8191.
        text += line.substr(0, capacity - 1 - text.size());
        text += '\n';
        lines++;
    }
};

std::string trim_line(const std::string &raw) {
    size_t b = 0;
    // The byte-order mark is no blank, so it has to go before the trimming; otherwise a first line
    // that starts with it would match no keyword.
    if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0) b = 3;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t e = raw.size();
    while (b < e && blank(raw[b])) b++;
    while (e > b && blank(raw[e - 1])) e--;
    return raw.substr(b, e - b);
}

// The format holds the flag's name and one %d. A line that does not match leaves *flag alone, so
// the caller's default stands. Text behind the number is ignored, and a nonzero number counts as
// 1: "cell_smooth=2" sets 1.
bool read_flag(const std::string &line, const char *format, int *flag) {
    int v = 0;
    if (sscanf(line.c_str(), format, &v) != 1) return false;
    *flag = v != 0;
    return true;
}

}  // namespace

int color_settings_apply_file_text(const std::string &file) {
    int cell_enabled = 1, cell_smooth = 0, coast_enabled = 1, coast_smooth = 0, coast_step = 0;
    BlockText cell, coast;
    BlockText *block = nullptr;

    // Lines as a fixed-size line reader sees them: a longer line arrives in pieces.
    InputLines lines(file, COLOR_SETTINGS_LINE_MAX);
    std::string_view piece;
    while (lines.next(&piece)) {
        std::string line = trim_line(std::string(piece));

        // Inside a block a flag line is not recognised and goes to the parser as scale text.
        // Either end word closes whichever block is open, and a block without an end word runs to
        // the end of the file and is still used.
        if (block) {
            if (line == "CELL_END" || line == "COAST_END") {
                block = nullptr;
                continue;
            }
            if (line.empty() || line[0] == '#') continue;
            block->append(line);
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        if (line == "CELL_BEGIN") {
            block = &cell;
            continue;
        }
        if (line == "COAST_BEGIN") {
            block = &coast;
            continue;
        }
        if (read_flag(line, "cell_enabled=%d", &cell_enabled)) continue;
        if (read_flag(line, "cell_smooth=%d", &cell_smooth)) continue;
        if (read_flag(line, "coast_enabled=%d", &coast_enabled)) continue;
        if (read_flag(line, "coast_smooth=%d", &coast_smooth)) continue;
        read_flag(line, "coast_step=%d", &coast_step);   // any other line is ignored
    }

    ColorKey keys[COLOR_KEY_CAPACITY];
    int count = 0;
    std::string error;   // not shown: a bad file only means the built-in colours
    // The block of a switched-off scale is not parsed, so bad text in it does not stop the load.
    // An enabled scale with an empty block falls back to the built-in colours.
    if (cell_enabled && cell.lines > 0) {
        if (!parse_color_keyframes_text(cell.text.c_str(), keys, &count, &error)) return 0;
        std::copy(keys, keys + count, g_cell_color_keys);
        g_cell_color_key_count = count;
        g_cell_color_custom_enabled = 1;
    } else {
        g_cell_color_key_count = 0;
        g_cell_color_custom_enabled = 0;
    }
    if (coast_enabled && coast.lines > 0) {
        // A failure here returns with the cell keys already replaced but the three mode flags
        // below as they were before the load.
        if (!parse_color_keyframes_text(coast.text.c_str(), keys, &count, &error)) return 0;
        std::copy(keys, keys + count, g_coast_color_keys);
        g_coast_color_key_count = count;
        g_coast_color_custom_enabled = 1;
    } else {
        g_coast_color_key_count = 0;
        g_coast_color_custom_enabled = 0;
    }
    g_coast_color_step = coast_step;
    // A file with coast_smooth=1 and coast_step=1 gives smooth 0 and step 1, so the two are not
    // set together.
    g_coast_color_smooth = coast_smooth && !coast_step;   // step wins
    g_cell_color_smooth = cell_smooth;
    return 1;
}

int auto_load_color_settings(std::string *error) {
    const std::filesystem::path path = color_settings_file_path();
    if (input_file_absent(path)) return 0;
    std::string text;
    if (!input_file_read(path, INPUT_COLOR_SETTINGS, &text, error)) return 0;
    return color_settings_apply_file_text(text);
}

// ---------------------------------------------------------------------------
// Edit box texts and mode words
// ---------------------------------------------------------------------------

static std::string edit_text(const ColorKey *keys, int count, int custom, const char *builtin_text) {
    if (!custom || count <= 0) return builtin_text;
    std::string out;
    char line[96];
    for (int i = 0; i < count; i++) {
        // Four significant digits, fewer than the file's nine: a height of 1.23456 shows as 1.235.
        // Applying the box parses this text, so the shown value then becomes the key.
        snprintf(line, sizeof line, "%.4g,#%02x%02x%02x\r\n", (double)keys[i].height_m, clamp_channel(keys[i].r),
                 clamp_channel(keys[i].g), clamp_channel(keys[i].b));
        // Stops at a whole line, so the text does not end in half a setting.
        if (out.size() + strlen(line) > (size_t)COLOR_EDIT_TEXT_MAX) break;
        out += line;
    }
    return out;
}

std::string color_edit_text_cell() {
    return edit_text(g_cell_color_keys, g_cell_color_key_count, g_cell_color_custom_enabled, k_default_cell_color_text);
}

std::string color_edit_text_coast() {
    return edit_text(g_coast_color_keys, g_coast_color_key_count, g_coast_color_custom_enabled,
                     k_default_coast_color_text);
}

const char *color_cell_mode_name() { return g_cell_color_smooth ? "smooth" : "linear"; }

const char *color_coast_mode_name() {
    if (g_coast_color_step) return "step";
    return g_coast_color_smooth ? "smooth" : "linear";
}

// ---------------------------------------------------------------------------
// Scale commands
// ---------------------------------------------------------------------------

int color_settings_apply_texts(const char *cell_text, const char *coast_text, std::string *error, bool *failed_cell) {
    ColorKey cell[COLOR_KEY_CAPACITY], coast[COLOR_KEY_CAPACITY];
    int cell_count = 0, coast_count = 0;
    // Set ahead of the parse, so that it is already right when the parse fails; after full success
    // it is left false.
    if (failed_cell) *failed_cell = true;
    if (!parse_color_keyframes_text(cell_text, cell, &cell_count, error)) return 0;
    if (failed_cell) *failed_cell = false;
    if (!parse_color_keyframes_text(coast_text, coast, &coast_count, error)) return 0;
    // Both texts have parsed by now. Copying the cell keys any earlier would leave half of the
    // pair applied when the coast text fails.
    std::copy(cell, cell + cell_count, g_cell_color_keys);
    std::copy(coast, coast + coast_count, g_coast_color_keys);
    g_cell_color_key_count = cell_count;
    g_coast_color_key_count = coast_count;
    g_cell_color_custom_enabled = 1;
    g_coast_color_custom_enabled = 1;
    return 1;
}

// The key arrays keep their old contents; the zero counts and the cleared flags are what put them
// out of use.
void color_settings_restore_builtin() {
    g_cell_color_custom_enabled = 0;
    g_coast_color_custom_enabled = 0;
    g_cell_color_key_count = 0;
    g_coast_color_key_count = 0;
    g_cell_color_smooth = 0;
    g_coast_color_smooth = 0;
    g_coast_color_step = 0;
}

void color_settings_toggle_cell_curve() { g_cell_color_smooth = !g_cell_color_smooth; }

// Each branch writes both flags, so smooth and step are not both set afterwards. From linear, the
// pairs (smooth, step) run (1,0), (0,1), (0,0).
void color_settings_cycle_coast_mode() {
    if (g_coast_color_step) {          // step -> linear
        g_coast_color_smooth = 0;
        g_coast_color_step = 0;
    } else if (g_coast_color_smooth) {   // smooth -> step
        g_coast_color_smooth = 0;
        g_coast_color_step = 1;
    } else {                           // linear -> smooth
        g_coast_color_smooth = 1;
        g_coast_color_step = 0;
    }
}
