/*
 * Compares text byte by byte with only A to Z folded, whatever the locale; the suffix test applies
 * this to the tail of the text.
 */
#pragma once

#include <cstddef>
#include <cstring>

inline constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Case-insensitive for ASCII letters only; other bytes compare exactly.
inline bool ascii_equal_ignoring_case(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

inline bool ends_with_ignoring_case(const char* text, const char* suffix) {
    const size_t text_length = std::strlen(text);
    const size_t suffix_length = std::strlen(suffix);
    // Checked first: a 3-character text with a 4-character suffix would make the subtraction wrap.
    return text_length >= suffix_length &&
           ascii_equal_ignoring_case(text + text_length - suffix_length, suffix, suffix_length);
}
