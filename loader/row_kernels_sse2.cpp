// SSE2 row kernels. The narrow channels widen in 16-bit lanes by a multiply
// that truncates exactly as x * 255 / (2^n - 1) does; floats come from exact
// integer-to-float conversion and one correctly rounded single division,
// which for these divisors equals the double quotient rounded to float (the
// tests compare every input value).
#include "loader/row_kernels.h"

#include "loader/row_kernels_sse2.h"

// 24-bit B, G, R to R, G, B, five pixels per 16-byte window; the sixteenth
// byte (the next pixel's first) is stored back as it was read, so windows
// may follow one another in place. A window at pixel x fits while x + 6 <= width.
uint32_t r8g8b8_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    const __m128i keep = _mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, -1);
    const __m128i first = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0);
    const __m128i third = _mm_slli_si128(first, 2);
    const auto swap = [&](__m128i v) {
        return _mm_or_si128(_mm_or_si128(_mm_and_si128(v, keep), _mm_and_si128(_mm_srli_si128(v, 2), first)),
                            _mm_and_si128(_mm_slli_si128(v, 2), third));
    };
    // Each window is loaded before the previous one is stored: loading bytes
    // that a pending store partly covers would stall on every window.
    size_t x = 0;
    if (width < 6) return 0;
    __m128i window = load16(in);
    for (; width - x >= 11; x += 5) {
        const __m128i next = load16(in + 3 * (x + 5));
        store16(out + 3 * x, swap(window));
        window = next;
    }
    store16(out + 3 * x, swap(window));
    return uint32_t(x + 5);
}

namespace {

// RGBX dwords (4 pixels) to 12 bytes of R, G, B at the front of a vector.
inline __m128i pack_rgb_sse2(__m128i rgbx) {
    const __m128i low3 = _mm_set1_epi64x(0x0000000000ffffff);
    const __m128i pairs = _mm_or_si128(_mm_and_si128(rgbx, low3),
                                       _mm_and_si128(_mm_srli_epi64(rgbx, 8), _mm_set1_epi64x(0x0000ffffff000000)));
    return _mm_or_si128(_mm_and_si128(pairs, _mm_setr_epi32(-1, 0xffff, 0, 0)),
                        _mm_and_si128(_mm_srli_si128(pairs, 2), _mm_setr_epi32(0, int(0xffff0000u), -1, 0)));
}

template <typename Fields>
uint32_t to_rgb8_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    size_t x = 0;
    // Each 16-byte store carries 12 bytes; the last must still end inside the row.
    for (; width - x >= 10; x += 8) {
        const Channels16 c = Fields::channels(load8_pixels<Fields>(in, x));
        const __m128i rg = _mm_or_si128(c.r, _mm_slli_epi16(c.g, 8));
        store16(out + 3 * x, pack_rgb_sse2(_mm_unpacklo_epi16(rg, c.b)));
        store16(out + 3 * x + 12, pack_rgb_sse2(_mm_unpackhi_epi16(rg, c.b)));
    }
    return uint32_t(x);
}

// Eight 16-bit values per step, `Words` per pixel, each to one float.
template <uint32_t Words, __m128 (*Convert)(__m128i)>
uint32_t words_to_floats_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    const size_t words = size_t(width) * Words;
    size_t w = 0;
    for (; words - w >= 8; w += 8) {
        const __m128i v = load16(in + 2 * w);
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_ps(reinterpret_cast<float*>(out + 4 * w), Convert(_mm_unpacklo_epi16(v, zero)));
        _mm_storeu_ps(reinterpret_cast<float*>(out + 4 * w + 16), Convert(_mm_unpackhi_epi16(v, zero)));
    }
    return uint32_t(w / Words);
}

// Two 16-bit values a pixel, red and green, each to a float; blue +0.0.
template <__m128 (*Convert)(__m128i)>
uint32_t two_words_to_floats_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    size_t x = 0;
    for (; width - x >= 4; x += 4) {
        const __m128i v = load16(in + 4 * x);
        const __m128i zero = _mm_setzero_si128();
        store_rg_and_zero(out + 12 * x, Convert(_mm_unpacklo_epi16(v, zero)), Convert(_mm_unpackhi_epi16(v, zero)));
    }
    return uint32_t(x);
}

template <bool RedLow>
uint32_t ten_ten_ten_two_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    size_t x = 0;
    for (; width - x >= 4; x += 4) {
        float* pixels = reinterpret_cast<float*>(out + 16 * x);
        ten_bit_pixels<RedLow>(load16(in + 4 * x), pixels);
    }
    return uint32_t(x);
}

// 4-byte pixels to RGB8, the fourth byte dropped and, for B, G, R, X, red
// and blue exchanged first. Each 16-byte store carries 12 bytes.
template <bool SwapRedBlue>
uint32_t four_to_three_bytes_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    size_t x = 0;
    for (; width - x >= 6; x += 4) {
        const __m128i v = load16(in + 4 * x);
        store16(out + 3 * x, pack_rgb_sse2(SwapRedBlue ? swap_red_blue_sse2(v) : v));
    }
    return uint32_t(x);
}

}  // namespace

// B, G, R, A to R, G, B, A, four pixels per vector.
uint32_t a8r8g8b8_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    size_t x = 0;
    for (; width - x >= 4; x += 4) store16(out + 4 * x, swap_red_blue_sse2(load16(in + 4 * x)));
    return uint32_t(x);
}

uint32_t x8r8g8b8_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return four_to_three_bytes_sse2<true>(in, out, width);
}
uint32_t x8b8g8r8_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return four_to_three_bytes_sse2<false>(in, out, width);
}
uint32_t a8l8_sse2(const uint8_t* in, uint8_t* out, uint32_t width) { return to_rgba8<A8L8Fields>(in, out, width); }
uint32_t a4l4_sse2(const uint8_t* in, uint8_t* out, uint32_t width) { return to_rgba8<A4L4Fields>(in, out, width); }
uint32_t a8r3g3b2_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return to_rgba8<A8R3G3B2Fields>(in, out, width);
}
uint32_t r3g3b2_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return to_rgb8_sse2<R3G3B2Fields>(in, out, width);
}

uint32_t r5g6b5_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return to_rgb8_sse2<R5G6B5Fields>(in, out, width);
}
uint32_t a1r5g5b5_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return to_rgba8<A1R5G5B5Fields>(in, out, width);
}
uint32_t x1r5g5b5_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return to_rgb8_sse2<A1R5G5B5Fields>(in, out, width);
}
uint32_t a4r4g4b4_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return to_rgba8<A4R4G4B4Fields>(in, out, width);
}
uint32_t x4r4g4b4_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return to_rgb8_sse2<A4R4G4B4Fields>(in, out, width);
}
uint32_t a16b16g16r16_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return words_to_floats_sse2<4, unorm16_to_floats>(in, out, width);
}
uint32_t l16_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return words_to_floats_sse2<1, unorm16_to_floats>(in, out, width);
}
uint32_t a16b16g16r16f_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return words_to_floats_sse2<4, halves_to_floats>(in, out, width);
}
uint32_t r16f_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return words_to_floats_sse2<1, halves_to_floats>(in, out, width);
}
uint32_t g16r16_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return two_words_to_floats_sse2<unorm16_to_floats>(in, out, width);
}
uint32_t g16r16f_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return two_words_to_floats_sse2<halves_to_floats>(in, out, width);
}
uint32_t a2b10g10r10_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return ten_ten_ten_two_sse2<false>(in, out, width);
}
uint32_t a2r10g10b10_sse2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return ten_ten_ten_two_sse2<true>(in, out, width);
}
