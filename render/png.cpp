/*
 * PNG writer: chunk framing, CRC-32, Adler-32 and the stored-block zlib stream.
 *
 * No compression is done on purpose: the images are written at most a few times per
 * session and the encoder has to stay small and exactly predictable (the stream length
 * follows from the pixel count alone).
 */
#include "render/png.h"

#include "core/atomic_file.h"
#include "core/input_file.h"

#include <cstdlib>
#include <cerrno>
#include <cstring>

namespace {

// The CRC-32 table, made by the compiler: nothing to set up at run time, so writers on
// several threads share it as it is.
struct CrcTable {
    uint32_t entry[256];
    constexpr CrcTable() : entry() {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entry[n] = c;
        }
    }
};
constexpr CrcTable k_png_crc_table;

void put_u32_be(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

constexpr size_t PNG_STORED_BLOCK_MAX = 65535;

}  // namespace

uint32_t png_crc32_update(uint32_t crc, const uint8_t *data, size_t length) {
    uint32_t c = crc ^ 0xFFFFFFFFu;
    for (size_t i = 0; i < length; i++) c = k_png_crc_table.entry[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

uint32_t png_adler32(const uint8_t *data, size_t length) {
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < length; i++) {
        a = (a + data[i]) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

size_t png_zlib_stored_size(size_t n) {
    size_t blocks = (n + PNG_STORED_BLOCK_MAX - 1) / PNG_STORED_BLOCK_MAX;
    // An empty payload still needs one (empty) final block to be a valid stream.
    if (blocks == 0) blocks = 1;
    return n + 5 * blocks + 6;
}

size_t png_zlib_stored_write(uint8_t *out, const uint8_t *data, size_t n) {
    uint8_t *p = out;
    *p++ = 0x78;
    *p++ = 0x01;
    size_t done = 0;
    do {
        size_t len = n - done;
        if (len > PNG_STORED_BLOCK_MAX) len = PNG_STORED_BLOCK_MAX;
        bool last = done + len == n;
        uint16_t nlen = (uint16_t)~(uint16_t)len;
        *p++ = last ? 1 : 0;
        *p++ = (uint8_t)(len & 0xFF);
        *p++ = (uint8_t)(len >> 8);
        *p++ = (uint8_t)(nlen & 0xFF);
        *p++ = (uint8_t)(nlen >> 8);
        if (len) std::memcpy(p, data + done, len);
        p += len;
        done += len;
    } while (done < n);
    put_u32_be(p, png_adler32(data, n));
    p += 4;
    return (size_t)(p - out);
}

int png_write_chunk(FILE *file, const char type[4], const uint8_t *data, uint32_t length) {
    uint8_t word[4];
    put_u32_be(word, length);
    fwrite(word, 1, 4, file);
    if (fwrite(type, 1, 4, file) != 4) return 0;
    if (length && fwrite(data, 1, length, file) != length) return 0;
    uint32_t crc = png_crc32_update(0, (const uint8_t *)type, 4);
    crc = png_crc32_update(crc, data, length);
    put_u32_be(word, crc);
    fwrite(word, 1, 4, file);
    return 1;
}

// Signature, IHDR, IDAT and IEND of an RGB24 image onto an open stream. False when the
// arguments are unusable, memory runs out or a part could not be written.
static bool png_write_rgb24_stream(FILE *file, uint32_t width, uint32_t height, const uint8_t *rgb) {
    static const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (width == 0 || height == 0 || !rgb) return false;
    size_t row_bytes = (size_t)width * 3;
    size_t filtered_size = (size_t)height * (row_bytes + 1);
    // A single IDAT chunk carries the whole stream; its length is a u32.
    if (png_zlib_stored_size(filtered_size) > 0x7FFFFFFFu) return false;

    uint8_t *filtered = (uint8_t *)std::malloc(filtered_size);
    if (!filtered) return false;
    for (uint32_t y = 0; y < height; y++) {
        uint8_t *row = filtered + (size_t)y * (row_bytes + 1);
        row[0] = 0;
        std::memcpy(row + 1, rgb + (size_t)y * row_bytes, row_bytes);
    }
    size_t zlib_size = png_zlib_stored_size(filtered_size);
    uint8_t *zlib = (uint8_t *)std::malloc(zlib_size);
    if (!zlib) {
        std::free(filtered);
        return false;
    }
    png_zlib_stored_write(zlib, filtered, filtered_size);
    std::free(filtered);

    uint8_t ihdr[13];
    put_u32_be(ihdr, width);
    put_u32_be(ihdr + 4, height);
    ihdr[8] = 8;   // bit depth
    ihdr[9] = 2;   // colour type RGB
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering (every row uses filter 0)
    ihdr[12] = 0;  // no interlace
    bool ok = std::fwrite(signature, 1, 8, file) == 8 && png_write_chunk(file, "IHDR", ihdr, 13) &&
              png_write_chunk(file, "IDAT", zlib, (uint32_t)zlib_size) &&
              png_write_chunk(file, "IEND", nullptr, 0);
    std::free(zlib);
    return ok;
}

bool png_write_rgb24_file(const char *path, uint32_t width, uint32_t height, const uint8_t *rgb) {
    if (!path || width == 0 || height == 0 || !rgb) return false;
    return png_write_rgb24_file_atomically(path, width, height, rgb, nullptr);
}

bool png_write_rgb24_file_atomically(const std::filesystem::path &path, uint32_t width, uint32_t height,
                                     const uint8_t *rgb, std::string *error) {
    AtomicFile out;
    if (!atomic_file_open(&out, path, error)) return false;
    errno = 0;
    if (!png_write_rgb24_stream(out.file, width, height, rgb)) {
        // A failed write (a full disk) carries its reason; otherwise the image itself
        // could not be encoded (too large, out of memory).
        const int err = std::ferror(out.file) ? (errno ? errno : EIO) : 0;
        atomic_file_abandon(&out);
        if (error)
            *error = "cannot write " + path.string() + ": " +
                     (err ? std::strerror(err) : "the image could not be encoded");
        return false;
    }
    return atomic_file_commit(&out, error);
}

bool png_file_complete(const std::filesystem::path &path, std::string *why) {
    std::string bytes, error;
    if (!input_file_read(path, INPUT_PNG_CHECK, &bytes, &error)) {
        *why = error;
        return false;
    }
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || memcmp(bytes.data(), signature, 8) != 0) {
        *why = "not a PNG file";
        return false;
    }
    const uint8_t *b = (const uint8_t *)bytes.data();
    auto u32 = [&](size_t at) {
        return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | (uint32_t)b[at + 3];
    };
    size_t at = 8;
    while (bytes.size() - at >= 12) {
        const uint32_t length = u32(at);
        if (length > bytes.size() - at - 12) break;
        if (png_crc32_update(0, b + at + 4, (size_t)length + 4) != u32(at + 8 + length)) {
            *why = "a damaged chunk at byte " + std::to_string(at);
            return false;
        }
        const bool end = memcmp(b + at + 4, "IEND", 4) == 0;
        at += 12 + (size_t)length;
        if (end && at == bytes.size()) return true;
        if (end) break;
    }
    *why = "the image is cut short (" + std::to_string(bytes.size()) + " bytes)";
    return false;
}
