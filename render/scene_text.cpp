/*
 * Text in the scene: single lines and the wrapped status message.
 *
 * Texts are UTF-8. A line that is not valid UTF-8, or longer than the line buffer of
 * 1024 UTF-16 units, is drawn byte by byte as Latin-1 so that something readable still
 * appears. The status message is wrapped by measuring the line drawn so far with the
 * panel font: breaks fall before blanks and after , . / ; |, and a word wider than the
 * panel is split where it overflows.
 */
#include "render/scene.h"

#include <cstring>

#include "platform/status.h"

static constexpr size_t TEXT_LINE_MAX_UTF16 = 1024;
static constexpr size_t TEXT_WRAPPED_MAX_UTF16 = 2048;
static constexpr int WRAP_WIDTH_PX = 296;

// Length of the UTF-8 sequence starting at s[i] (0 when invalid) and its UTF-16 units.
static size_t utf8_sequence(const std::string &s, size_t i, size_t *utf16_units) {
    const unsigned char c = (unsigned char)s[i];
    size_t len;
    uint32_t cp;
    if (c < 0x80) {
        *utf16_units = 1;
        return 1;
    } else if ((c & 0xe0) == 0xc0) {
        len = 2;
        cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
        len = 3;
        cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; k++) {
        unsigned char cc = (unsigned char)s[i + k];
        if ((cc & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3f);
    }
    static const uint32_t min_cp[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min_cp[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    *utf16_units = cp >= 0x10000 ? 2 : 1;
    return len;
}

// Whether the text converts to at most max_units UTF-16 units.
static bool utf8_convertible(const std::string &s, size_t max_units) {
    size_t units = 0;
    for (size_t i = 0; i < s.size();) {
        size_t u = 0;
        size_t len = utf8_sequence(s, i, &u);
        if (len == 0) return false;
        units += u;
        if (units > max_units) return false;
        i += len;
    }
    return true;
}

static std::string latin1_to_utf8(const std::string &s) {
    std::string out;
    out.reserve(s.size() * 2);
    for (unsigned char c : s) {
        if (c < 0x80) {
            out += (char)c;
        } else {
            out += (char)(0xc0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3f));
        }
    }
    return out;
}

static void select_panel_font(PlatCanvas *canvas) {
    if (!g_text_font_face.empty()) canvas->set_font(g_text_font_face, SCENE_TEXT_FONT_PX, 400);
}

void draw_text_line(PlatCanvas *canvas, int x, int *y, const std::string &text, uint32_t rgb) {
    select_panel_font(canvas);
    if (utf8_convertible(text, TEXT_LINE_MAX_UTF16))
        canvas->text_out(x, *y, text, rgb);
    else
        canvas->text_out(x, *y, latin1_to_utf8(text), rgb);
    *y += SCENE_TEXT_LINE_PX;
}

static bool is_blank(char c) { return c == ' ' || c == '\t'; }
static bool breaks_after(char c) { return c == ',' || c == '.' || c == '/' || c == ';' || c == '|'; }

std::vector<std::string> scene_wrap_text(PlatCanvas *canvas, const std::string &text, int max_width) {
    std::vector<std::string> lines;
    const size_t n = text.size();
    size_t pos = 0;
    while (pos < n) {
        while (pos < n && is_blank(text[pos])) pos++;
        if (pos >= n) break;

        const size_t start = pos;
        size_t end = n;          // where this line's text ends
        size_t next = n;         // where the next line starts
        size_t last_break = 0;   // 0: none remembered in this line (a break at start is no break)
        size_t i = start;
        while (i < n) {
            const char c = text[i];
            if (c == '\r' || c == '\n') {
                end = i;
                next = i + 1;
                if (c == '\r' && next < n && text[next] == '\n') next++;
                break;
            }
            if (is_blank(c)) last_break = i;
            size_t units = 1;
            size_t len = utf8_sequence(text, i, &units);
            if (len == 0) len = 1;
            if (canvas->text_width(text.substr(start, i + len - start)) > max_width) {
                if (last_break > start) {
                    end = last_break;
                } else {
                    end = i > start ? i : i + len;   // at least one character per line
                }
                next = end;
                break;
            }
            i += len;
            if (breaks_after(c)) last_break = i;
        }
        if (i >= n) end = next = n;

        size_t trimmed = end;
        while (trimmed > start && is_blank(text[trimmed - 1])) trimmed--;
        lines.push_back(text.substr(start, trimmed - start));
        pos = next;
    }
    return lines;
}

// set_status cuts at 255 bytes and may split the last character of a text in another
// script; the stray lead bytes are dropped so the rest still wraps and reads.
static std::string without_cut_tail(const char *status) {
    std::string s(status);
    size_t i = s.size();
    size_t back = 0;
    while (i > 0 && back < 3 && ((unsigned char)s[i - 1] & 0xc0) == 0x80) {
        i--;
        back++;
    }
    if (i > 0 && ((unsigned char)s[i - 1] & 0xc0) == 0xc0) {
        size_t units;
        if (utf8_sequence(s, i - 1, &units) == 0) s.resize(i - 1);
    }
    return s;
}

void draw_text_wrapped(PlatCanvas *canvas, int x, int *y, uint32_t rgb) {
    std::string text = without_cut_tail(g_status);
    if (!utf8_convertible(text, TEXT_WRAPPED_MAX_UTF16)) {
        draw_text_line(canvas, x, y, text, rgb);
        return;
    }
    select_panel_font(canvas);
    for (const std::string &line : scene_wrap_text(canvas, text, WRAP_WIDTH_PX)) {
        if (!line.empty()) canvas->text_out(x, *y, line, rgb);
        *y += SCENE_TEXT_LINE_PX;
    }
}
