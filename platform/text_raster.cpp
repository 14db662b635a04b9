/*
 * Text into RGB24 images without any window system: FreeType draws the glyphs,
 * fontconfig finds the font file for a face name and weight.
 *
 * This is the platform's text-into-image service (plat_render_text_rgb24 and
 * plat_measure_text of platform.h) for every backend and for programs that link none,
 * such as the batch runner, so that a figure is the same picture, byte for byte, from
 * the desktop program and from a headless run. Fonts are looked up by name through
 * fontconfig ("Arial" resolves to its metric-compatible stand-in Liberation Sans on a
 * Debian system); each face is opened once and kept until the program ends.
 *
 * Layout follows the classic desktop text call: (x, y) is the top-left of the line box,
 * the baseline lies one ascent below it, glyphs advance by their hinted advances and
 * no kerning is applied. Each covered pixel blends the colour over the buffer by the
 * glyph's coverage, so fully covered pixels take the colour exactly and pixels without
 * ink stay unchanged.
 */
#include "platform/platform.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

namespace {

FT_Library g_ft_library = nullptr;
bool g_ft_failed = false;
// (face, weight) -> opened face, or null when no font file could be found or opened.
std::map<std::pair<std::string, int>, FT_Face> g_faces;

// Faces, the library and fontconfig's configuration go when the program ends, so a
// leak checker sees nothing of them.
void release_fonts() {
    for (auto &entry : g_faces)
        if (entry.second) FT_Done_Face(entry.second);
    g_faces.clear();
    if (g_ft_library) FT_Done_FreeType(g_ft_library);
    g_ft_library = nullptr;
    FcFini();
}

FT_Library ft_library() {
    if (!g_ft_library && !g_ft_failed) {
        if (FT_Init_FreeType(&g_ft_library) != 0) {
            g_ft_library = nullptr;
            g_ft_failed = true;
        } else {
            std::atexit(release_fonts);
        }
    }
    return g_ft_library;
}

// The font file fontconfig picks for a face name and a weight (400 normal, 700 bold).
bool find_font_file(const std::string &face, int weight, std::string *file, int *index) {
    if (!FcInit()) return false;
    FcPattern *pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8 *)(face.empty() ? "sans-serif" : face.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8 *path = nullptr;
    int idx = 0;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (ok) {
        if (FcPatternGetInteger(match, FC_INDEX, 0, &idx) != FcResultMatch) idx = 0;
        *file = (const char *)path;
        *index = idx;
    }
    FcPatternDestroy(match);
    return ok;
}

FT_Face face_for(const std::string &face, int weight) {
    int w = weight >= 600 ? 700 : 400;
    auto key = std::make_pair(face, w);
    auto it = g_faces.find(key);
    if (it != g_faces.end()) return it->second;
    FT_Face ft_face = nullptr;
    std::string file;
    int index = 0;
    if (ft_library() && find_font_file(face, w, &file, &index)) {
        if (FT_New_Face(g_ft_library, file.c_str(), index, &ft_face) != 0) ft_face = nullptr;
    }
    g_faces[key] = ft_face;
    return ft_face;
}

// Next code point of UTF-8 text; malformed bytes give U+FFFD and advance by one.
uint32_t next_code_point(const std::string &s, size_t *i) {
    unsigned char c = (unsigned char)s[*i];
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra == 0) {
        ++*i;
        return c;
    }
    if (extra < 0 || *i + extra >= s.size()) {
        ++*i;
        return 0xFFFD;
    }
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = (unsigned char)s[*i + k];
        if ((cc & 0xC0) != 0x80) {
            ++*i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    *i += extra + 1;
    return cp;
}

// Walks the glyphs of a line: calls draw(bitmap, left, top) for each rendered glyph with
// its pen position; returns the advance width in pixels.
template <typename Draw>
int walk_glyphs(FT_Face face, int pixel_height, const std::string &utf8, bool render, Draw draw) {
    if (!face || pixel_height < 1) return 0;
    if (FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixel_height) != 0) return 0;
    int pen = 0;
    const int ascent = (int)((face->size->metrics.ascender + 63) >> 6);
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = next_code_point(utf8, &i);
        FT_UInt glyph = FT_Get_Char_Index(face, cp);
        if (FT_Load_Glyph(face, glyph, render ? FT_LOAD_RENDER : FT_LOAD_DEFAULT) != 0) continue;
        FT_GlyphSlot slot = face->glyph;
        if (render) draw(slot->bitmap, pen + slot->bitmap_left, ascent - slot->bitmap_top);
        pen += (int)((slot->advance.x + 32) >> 6);
    }
    return pen;
}

}  // namespace

void plat_render_text_rgb24(uint8_t *rgb, int width, int height, int x, int y, const std::string &utf8,
                            const std::string &face, int pixel_height, int weight, uint32_t rgb_color) {
    if (!rgb || width < 1 || height < 1 || utf8.empty()) return;
    FT_Face ft_face = face_for(face, weight);
    const int cr = (rgb_color >> 16) & 0xFF, cg = (rgb_color >> 8) & 0xFF, cb = rgb_color & 0xFF;
    walk_glyphs(ft_face, pixel_height, utf8, true, [&](const FT_Bitmap &bm, int left, int top) {
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;
        for (unsigned int row = 0; row < bm.rows; ++row) {
            int by = y + top + (int)row;
            if (by < 0 || by >= height) continue;
            const unsigned char *src = bm.buffer + (ptrdiff_t)row * bm.pitch;
            for (unsigned int col = 0; col < bm.width; ++col) {
                int a = src[col];
                int bx = x + left + (int)col;
                if (a == 0 || bx < 0 || bx >= width) continue;
                uint8_t *d = rgb + ((size_t)by * width + bx) * 3;
                d[0] = (uint8_t)((d[0] * (255 - a) + cr * a + 127) / 255);
                d[1] = (uint8_t)((d[1] * (255 - a) + cg * a + 127) / 255);
                d[2] = (uint8_t)((d[2] * (255 - a) + cb * a + 127) / 255);
            }
        }
    });
}

int plat_measure_text(const std::string &utf8, const std::string &face, int pixel_height, int weight) {
    return walk_glyphs(face_for(face, weight), pixel_height, utf8, false, [](const FT_Bitmap &, int, int) {});
}
