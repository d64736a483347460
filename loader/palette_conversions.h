// Palette pixels into RGBA8 host pixels. A palette is 256 entries of R, G,
// B, A; entry i is bytes 4i to 4i + 3, as in the file and as the host gets it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

// The three regions never overlap. Saying so lets the loops run as fast
// through the layout table's pointer as they did called directly (measured
// about a third faster on 1024-pixel rows than without).

inline void p8_to_rgba8(const uint8_t* __restrict file_row, uint8_t* __restrict host_row, uint32_t width,
                        const uint8_t* __restrict palette) {
    for (uint32_t x = 0; x < width; ++x) std::memcpy(host_row + 4 * size_t(x), palette + 4 * size_t(file_row[x]), 4);
}

// Colour from the palette, alpha from the pixel; the entry's own alpha is
// unused. Eight pixels a step: each entry loads straight into a vector lane
// and the alphas come from one 16-byte load of the row, so a step makes two
// 16-byte stores where a pixel at a time made two stores a pixel (measured
// 0.8 ticks a pixel against 1.6). SSE2 is part of x86-64, so every build has
// it. A pass of whole entries and then one that merges the alphas 16 bytes at
// a time is slower still: those reads of pixels just stored 4 bytes at a
// time wait for the stores, which cannot forward to them.
inline __m128i palette_entry(const uint8_t* palette, uint8_t index) {
    uint32_t entry;
    std::memcpy(&entry, palette + 4 * size_t(index), 4);
    return _mm_cvtsi32_si128(int(entry));
}

inline __m128i four_entries(const uint8_t* palette, const uint8_t* pixels) {
    const __m128i low = _mm_unpacklo_epi32(palette_entry(palette, pixels[0]), palette_entry(palette, pixels[2]));
    const __m128i high = _mm_unpacklo_epi32(palette_entry(palette, pixels[4]), palette_entry(palette, pixels[6]));
    return _mm_unpacklo_epi64(low, high);
}

inline void a8p8_to_rgba8(const uint8_t* __restrict file_row, uint8_t* __restrict host_row, uint32_t width,
                          const uint8_t* __restrict palette) {
    // An index, alpha pair shifted up 16 bits puts the alpha in the top byte.
    const __m128i alpha = _mm_set1_epi32(int(0xff000000u));
    uint32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const uint8_t* pixels = file_row + 2 * size_t(x);
        const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        const __m128i alpha_low = _mm_and_si128(_mm_unpacklo_epi16(_mm_setzero_si128(), pairs), alpha);
        const __m128i alpha_high = _mm_and_si128(_mm_unpackhi_epi16(_mm_setzero_si128(), pairs), alpha);
        const __m128i low = _mm_or_si128(_mm_andnot_si128(alpha, four_entries(palette, pixels)), alpha_low);
        const __m128i high = _mm_or_si128(_mm_andnot_si128(alpha, four_entries(palette, pixels + 8)), alpha_high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(host_row + 4 * size_t(x)), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(host_row + 4 * size_t(x) + 16), high);
    }
    for (; x < width; ++x) {
        uint8_t* pixel = host_row + 4 * size_t(x);
        std::memcpy(pixel, palette + 4 * size_t(file_row[2 * size_t(x)]), 4);
        pixel[3] = file_row[2 * size_t(x) + 1];
    }
}
