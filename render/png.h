/*
 * PNG writer without an image library: RGB24 images go out as one IDAT chunk holding
 * a zlib stream of stored (uncompressed) deflate blocks.
 *
 * The file is signature, IHDR (8-bit RGB, no interlace), IDAT, IEND. Each image row is
 * prefixed by filter byte 0, so n = height * (3 * width + 1) filtered bytes become a
 * stream of n + 5 * ceil(n / 65535) + 6 bytes. Output is about the size of the raw
 * pixels; speed and simplicity matter more here than file size.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

// Standard PNG/zlib CRC-32 (reflected 0xEDB88320), continued from crc (start with 0).
uint32_t png_crc32_update(uint32_t crc, const uint8_t *data, size_t length);
uint32_t png_adler32(const uint8_t *data, size_t length);

// Length of the zlib stream of stored blocks for n data bytes.
size_t png_zlib_stored_size(size_t n);
// Writes that stream into out (png_zlib_stored_size(n) bytes); returns the bytes written.
size_t png_zlib_stored_write(uint8_t *out, const uint8_t *data, size_t n);

// One chunk: length, type, data, CRC over type and data. Returns 1, or 0 when the type
// or the data could not be written.
int png_write_chunk(FILE *file, const char type[4], const uint8_t *data, uint32_t length);

// Complete RGB24 PNG (3 bytes per pixel, rows top to bottom, no padding).
// Returns true when every part of the file was written and the file closed cleanly;
// written like the function below, through a temporary file.
bool png_write_rgb24_file(const char *path, uint32_t width, uint32_t height, const uint8_t *rgb);

// The same file through a temporary file renamed over path when complete: a failed
// write leaves no partial file and an older file untouched; *error names the reason.
bool png_write_rgb24_file_atomically(const std::filesystem::path &path, uint32_t width, uint32_t height,
                                     const uint8_t *rgb, std::string *error = nullptr);

// True when the file at path is a whole PNG: the signature, then chunks that fit the
// file with matching CRCs, the last one IEND at the file's end. False with *why
// ("not a PNG file", "the image is cut short (N bytes)", ...) otherwise: what a
// drawing program leaves when the disk fills under it.
bool png_file_complete(const std::filesystem::path &path, std::string *why);
