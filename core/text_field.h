/*
 * Fixed-size text fields: the catalogue, the report queue and the zone overrides keep
 * texts in byte arrays whose sizes show in files and messages. A copy is cut byte-wise
 * to capacity - 1 bytes (a cut may split a UTF-8 character) and always terminated.
 */
#pragma once

#include <cstddef>
#include <cstring>

inline void copy_text_field(char *dst, size_t capacity, const char *src) {
    size_t n = src ? strnlen(src, capacity - 1) : 0;
    if (n) memcpy(dst, src, n);
    dst[n] = '\0';
}
