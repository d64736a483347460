// Pixel operations that loading and saving share. A file keeps its colour
// bytes as B, G, R (and A) where a host pixel is R, G, B (and A), so both
// directions exchange the first and third byte of every pixel, each with its
// own row loop over the one exchange here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// A 4-byte pixel as its little-endian word: bytes 0 and 2 change places.
constexpr uint32_t swap_red_blue(uint32_t pixel) {
    return (pixel & 0xff00ff00u) | (pixel >> 16 & 0xffu) | (pixel & 0xffu) << 16;
}
static_assert(swap_red_blue(0x40302010u) == 0x40102030u);

// A row of 4-byte pixels with bytes 0 and 2 of each exchanged. Every pixel is
// read before it is written, so destination may be source itself.
inline void swap_red_blue_rgba_row(const uint8_t* source, uint8_t* destination, uint32_t width) {
    for (size_t i = 0; i < size_t(width) * 4; i += 4) {
        uint32_t pixel;
        std::memcpy(&pixel, source + i, 4);
        pixel = swap_red_blue(pixel);
        std::memcpy(destination + i, &pixel, 4);
    }
}

// A row of 3-byte pixels with bytes 0 and 2 of each exchanged. Every pixel is
// read before it is written, so destination may be source itself.
//
// The exchange moves every byte 3k two places up and every byte 3k + 2 two
// places down. Eight pixels are three 64-bit words; each output word is its
// kept G bytes, its bytes shifted by 16 bits either way, and the one byte that
// crosses from a neighbouring word. A byte loop runs about three times slower.
inline void swap_red_blue_rgb_row(const uint8_t* source, uint8_t* destination, uint32_t width) {
    const auto load64 = [](const uint8_t* p) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        return word;
    };
    const auto store64 = [](uint8_t* p, uint64_t word) { std::memcpy(p, &word, 8); };
    const size_t bytes = size_t(width) * 3;
    size_t i = 0;
    for (; i + 24 <= bytes; i += 24) {
        const uint64_t a = load64(source + i), b = load64(source + i + 8), c = load64(source + i + 16);
        store64(destination + i, (a & 0xff0000ff0000ff00u) | (a >> 16 & 0x00000000ff0000ffu) |
                                     (a << 16 & 0x0000ff0000ff0000u) | (b << 48 & 0x00ff000000000000u));
        store64(destination + i + 8, (b & 0x0000ff0000ff0000u) | (a >> 48 & 0x00000000000000ffu) |
                                         (b >> 16 & 0x000000ff0000ff00u) | (b << 16 & 0x00ff0000ff000000u) |
                                         (c << 48 & 0xff00000000000000u));
        store64(destination + i + 16, (c & 0x00ff0000ff0000ffu) | (b >> 48 & 0x000000000000ff00u) |
                                          (c >> 16 & 0x0000ff0000ff0000u) | (c << 16 & 0xff0000ff00000000u));
    }
    for (; i < bytes; i += 3) {
        const uint8_t first = source[i], last = source[i + 2];
        destination[i] = last;
        destination[i + 1] = source[i + 1];
        destination[i + 2] = first;
    }
}
