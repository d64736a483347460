// Decimal text of an integer, as "%d" writes it, without the C library's
// formatted output (whose MinGW version needs the runtime's start-up).
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the digits and a terminating NUL into `text`, which must hold at
// least 12 bytes; returns the number of characters before the NUL.
inline size_t format_decimal(int32_t value, char* text) {
    // In 64 bits, so the most negative value has a magnitude too.
    uint64_t magnitude = value < 0 ? uint64_t(-int64_t(value)) : uint64_t(value);
    char digits[10];
    size_t count = 0;
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    size_t length = 0;
    if (value < 0) text[length++] = '-';
    while (count != 0) text[length++] = digits[--count];
    text[length] = '\0';
    return length;
}
