// Palette pixels into RGBA8 host pixels. A palette is 256 entries of R, G,
// B, A; entry i is bytes 4i to 4i + 3, as in the file and as the host gets it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The three regions never overlap. Saying so lets the loops run as fast
// through the layout table's pointer as they did called directly (measured
// about a third faster on 1024-pixel rows than without).

inline void p8_to_rgba8(const uint8_t* __restrict file_row, uint8_t* __restrict host_row, uint32_t width,
                        const uint8_t* __restrict palette) {
    for (uint32_t x = 0; x < width; ++x) std::memcpy(host_row + 4 * size_t(x), palette + 4 * size_t(file_row[x]), 4);
}

// Colour from the palette, alpha from the pixel; the entry's own alpha is
// unused. The entry is copied whole, as P8's loop does, and its alpha byte
// then overwritten: the pixel-by-pixel merge this replaces was vectorised
// into an emulated gather through the stack that ran at half this pace.
inline void a8p8_to_rgba8(const uint8_t* __restrict file_row, uint8_t* __restrict host_row, uint32_t width,
                          const uint8_t* __restrict palette) {
    for (uint32_t x = 0; x < width; ++x) {
        uint8_t* pixel = host_row + 4 * size_t(x);
        std::memcpy(pixel, palette + 4 * size_t(file_row[2 * size_t(x)]), 4);
        pixel[3] = file_row[2 * size_t(x) + 1];
    }
}
