// SSSE3 row kernels: a byte shuffle does the 24-bit reordering and packing
// that SSE2 builds from shifts and masks. Only these functions are built for
// SSSE3; simd_level() runs them only where the processor has it.
#include <tmmintrin.h>

#include "loader/row_kernels.h"
#include "loader/row_kernels_sse2.h"
#include "loader/simd_targets.h"

namespace {

template <typename Fields>
QV_SSSE3 uint32_t to_rgb8_ssse3(const uint8_t* in, uint8_t* out, uint32_t width) {
    // Control bytes of -1 have their top bit set: those bytes are zeroed.
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    size_t x = 0;
    for (; width - x >= 10; x += 8) {
        const Channels16 c = Fields::channels(load8_pixels<Fields>(in, x));
        const __m128i rg = _mm_or_si128(c.r, _mm_slli_epi16(c.g, 8));
        store16(out + 3 * x, _mm_shuffle_epi8(_mm_unpacklo_epi16(rg, c.b), pack));
        store16(out + 3 * x + 12, _mm_shuffle_epi8(_mm_unpackhi_epi16(rg, c.b), pack));
    }
    return uint32_t(x);
}

// 4-byte pixels into host pixels of HostBytes bytes by one byte shuffle per
// four pixels: eight pixels per step, and four for what remains. Each 16-byte
// store carries 4 * HostBytes bytes that count (RGB8's fourth bytes are zeroed
// at the top, which the next store covers) and must end inside the host row,
// which sets how many pixels a step needs. In place, a step's stores end by
// HostBytes * x + 4 * HostBytes + 16, before its next load at 4 * x + 32.
template <uint32_t HostBytes>
QV_SSSE3 uint32_t shuffle_four_byte_pixels_ssse3(const uint8_t* in, uint8_t* out, uint32_t width, __m128i shuffle) {
    constexpr uint32_t STEP_NEEDS = (4 * HostBytes + 16 + HostBytes - 1) / HostBytes;  // 8 for RGBA8, 10 for RGB8
    constexpr uint32_t REST_NEEDS = (16 + HostBytes - 1) / HostBytes;                  // 4 for RGBA8, 6 for RGB8
    size_t x = 0;
    for (; width - x >= STEP_NEEDS; x += 8) {
        const __m128i a = load16(in + 4 * x), b = load16(in + 4 * x + 16);
        store16(out + HostBytes * x, _mm_shuffle_epi8(a, shuffle));
        store16(out + HostBytes * x + 4 * HostBytes, _mm_shuffle_epi8(b, shuffle));
    }
    if (width - x >= REST_NEEDS) {
        store16(out + HostBytes * x, _mm_shuffle_epi8(load16(in + 4 * x), shuffle));
        x += 4;
    }
    return uint32_t(x);
}

}  // namespace

QV_SSSE3 uint32_t x8r8g8b8_ssse3(const uint8_t* in, uint8_t* out, uint32_t width) {
    const __m128i swap_and_pack = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    return shuffle_four_byte_pixels_ssse3<3>(in, out, width, swap_and_pack);
}
QV_SSSE3 uint32_t x8b8g8r8_ssse3(const uint8_t* in, uint8_t* out, uint32_t width) {
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    return shuffle_four_byte_pixels_ssse3<3>(in, out, width, pack);
}

// Five pixels per window, the sixteenth byte shuffled onto itself, so
// windows may follow one another in place. A window at pixel x fits while
// x + 6 <= width.
QV_SSSE3 uint32_t r8g8b8_ssse3(const uint8_t* in, uint8_t* out, uint32_t width) {
    const __m128i swap = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    if (width < 6) return 0;
    const size_t windows = (width - 1) / 5;
    // As in SSE2: each window loaded before the previous one is stored. Four
    // to a step, with pointer steps, run at about twice the pace of one.
    const uint8_t* from = in;
    uint8_t* to = out;
    __m128i window = load16(from);
    size_t w = 0;
    for (; windows - w > 4; w += 4, from += 60, to += 60) {
        const __m128i b = load16(from + 15);
        store16(to, _mm_shuffle_epi8(window, swap));
        const __m128i c = load16(from + 30);
        store16(to + 15, _mm_shuffle_epi8(b, swap));
        const __m128i d = load16(from + 45);
        store16(to + 30, _mm_shuffle_epi8(c, swap));
        window = load16(from + 60);
        store16(to + 45, _mm_shuffle_epi8(d, swap));
    }
    for (; windows - w > 1; ++w, from += 15, to += 15) {
        const __m128i next = load16(from + 15);
        store16(to, _mm_shuffle_epi8(window, swap));
        window = next;
    }
    store16(to, _mm_shuffle_epi8(window, swap));
    return uint32_t(5 * windows);
}

QV_SSSE3 uint32_t r5g6b5_ssse3(const uint8_t* in, uint8_t* out, uint32_t width) {
    return to_rgb8_ssse3<R5G6B5Fields>(in, out, width);
}
QV_SSSE3 uint32_t x1r5g5b5_ssse3(const uint8_t* in, uint8_t* out, uint32_t width) {
    return to_rgb8_ssse3<A1R5G5B5Fields>(in, out, width);
}
QV_SSSE3 uint32_t x4r4g4b4_ssse3(const uint8_t* in, uint8_t* out, uint32_t width) {
    return to_rgb8_ssse3<A4R4G4B4Fields>(in, out, width);
}
QV_SSSE3 uint32_t r3g3b2_ssse3(const uint8_t* in, uint8_t* out, uint32_t width) {
    return to_rgb8_ssse3<R3G3B2Fields>(in, out, width);
}

// B, G, R, A to R, G, B, A by one byte shuffle.
QV_SSSE3 uint32_t a8r8g8b8_ssse3(const uint8_t* in, uint8_t* out, uint32_t width) {
    const __m128i swap = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    return shuffle_four_byte_pixels_ssse3<4>(in, out, width, swap);
}
