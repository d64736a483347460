// Palette arithmetic of the DXT blocks in SSE2, shared by the SSE2 and AVX2
// decoders. Every result is the truncating rule of the scalar decoders.
// Internal linkage on purpose: each file compiles its own copy for its own
// instruction set, so the linker never swaps an AVX2 copy into SSE2 code.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

static inline uint32_t dxt_load_u32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
static inline uint64_t dxt_load_u64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The two endpoints of a colour part, widened by truncation, as 16-bit lanes
// R0 G0 B0 A, R1 G1 B1 A. floor(v * 255 / 31) is mulhi(v << 9, 1053) and
// floor(v * 255 / 63) is mulhi(v << 6, 4145) for every 5- and 6-bit v.
static inline __m128i dxt_endpoints(uint32_t endpoint_words, int16_t alpha) {
    const __m128i words = _mm_cvtsi32_si128(int(endpoint_words));  // c0, c1
    const __m128i pairs = _mm_unpacklo_epi16(words, words);
    const __m128i c = _mm_unpacklo_epi32(pairs, pairs);  // c0 x4, c1 x4
    const __m128i red = _mm_and_si128(_mm_srli_epi16(c, 2), _mm_setr_epi16(0x3e00, 0, 0, 0, 0x3e00, 0, 0, 0));
    const __m128i green = _mm_and_si128(_mm_slli_epi16(c, 1), _mm_setr_epi16(0, 0x0fc0, 0, 0, 0, 0x0fc0, 0, 0));
    const __m128i blue = _mm_and_si128(_mm_slli_epi16(c, 9), _mm_setr_epi16(0, 0, 0x3e00, 0, 0, 0, 0x3e00, 0));
    const __m128i fields = _mm_or_si128(_mm_or_si128(red, green), blue);
    const __m128i wide = _mm_mulhi_epu16(fields, _mm_setr_epi16(1053, 4145, 1053, 0, 1053, 4145, 1053, 0));
    return _mm_or_si128(wide, _mm_setr_epi16(0, 0, 0, alpha, 0, 0, 0, alpha));
}

// The four colours as RGBA dwords col0 col1 col2 col3:
//   four colours: (2 e0 + e1) / 3, (e0 + 2 e1) / 3
//   three colours: (e0 + e1) / 2, then zero (black, and alpha 0)
// x / 3 is mulhi(x, 0xaaab) >> 1 for every x below 98304.
static inline __m128i dxt_colour_palette(__m128i endpoints, __m128i four_colours) {
    const __m128i swapped = _mm_shuffle_epi32(endpoints, 0x4e);  // e1, e0
    const __m128i thirds = _mm_srli_epi16(
        _mm_mulhi_epu16(_mm_add_epi16(_mm_add_epi16(endpoints, endpoints), swapped), _mm_set1_epi16(-21845)), 1);
    const __m128i half = _mm_srli_epi16(_mm_add_epi16(endpoints, swapped), 1);
    const __m128i middle_only = _mm_and_si128(half, _mm_setr_epi32(-1, -1, 0, 0));
    const __m128i between =
        _mm_or_si128(_mm_and_si128(four_colours, thirds), _mm_andnot_si128(four_colours, middle_only));
    return _mm_packus_epi16(endpoints, between);
}

// Picks, for the four pixels of one block row, col[index] by the two index
// bits: the lanes of `bit0` and `bit1` are all ones where the bit is set.
static inline __m128i dxt_select_colours(__m128i c0, __m128i x01, __m128i c2, __m128i x23, __m128i bit0, __m128i bit1) {
    const __m128i low = _mm_xor_si128(c0, _mm_and_si128(bit0, x01));
    const __m128i high = _mm_xor_si128(c2, _mm_and_si128(bit0, x23));
    return _mm_xor_si128(low, _mm_and_si128(bit1, _mm_xor_si128(low, high)));
}

// The eight-value (a0 > a1) or six-value alpha palette entries for eight
// 3-bit indices in 16-bit lanes: entry i is ((d - w) a0 + w a1) / d with
// d = 7 or 5 and w = 0, d, 1, 2, ... for i = 0, 1, 2, ...; in six-value mode
// 6 and 7 are 0 and 255. The sum stays below 1786, and sum / 7 and sum / 5
// are mulhi(sum << 2, 2341) and mulhi(sum << 2, 3277) below 1786.
struct DxtAlphaSetup {
    __m128i a0_times_d, step, divisor, reciprocal, six_values;
};

static inline DxtAlphaSetup dxt_alpha_setup(uint32_t a0, uint32_t a1) {
    const bool eight = a0 > a1;
    const int16_t d = eight ? 7 : 5;
    return {_mm_set1_epi16(int16_t(a0 * uint32_t(d))), _mm_set1_epi16(int16_t(int32_t(a1) - int32_t(a0))),
            _mm_set1_epi16(d), _mm_set1_epi16(int16_t(eight ? 2341 : 3277)), _mm_set1_epi16(eight ? 0 : -1)};
}

static inline __m128i dxt_alpha_values(const DxtAlphaSetup& s, __m128i index) {
    const __m128i is0 = _mm_cmpeq_epi16(index, _mm_setzero_si128());
    const __m128i is1 = _mm_cmpeq_epi16(index, _mm_set1_epi16(1));
    const __m128i weight =
        _mm_or_si128(_mm_andnot_si128(_mm_or_si128(is0, is1), _mm_sub_epi16(index, _mm_set1_epi16(1))),
                     _mm_and_si128(is1, s.divisor));
    const __m128i sum = _mm_add_epi16(s.a0_times_d, _mm_mullo_epi16(weight, s.step));
    const __m128i alpha = _mm_mulhi_epu16(_mm_slli_epi16(sum, 2), s.reciprocal);
    const __m128i is6 = _mm_and_si128(s.six_values, _mm_cmpeq_epi16(index, _mm_set1_epi16(6)));
    const __m128i is7 = _mm_and_si128(s.six_values, _mm_cmpeq_epi16(index, _mm_set1_epi16(7)));
    return _mm_or_si128(_mm_andnot_si128(_mm_or_si128(is6, is7), alpha), _mm_and_si128(is7, _mm_set1_epi16(255)));
}

// 16-bit lanes of bytes to dwords with the byte at the top (alpha position).
static inline __m128i dxt_alpha_low_dwords(__m128i alpha16) {
    return _mm_unpacklo_epi16(_mm_setzero_si128(), _mm_slli_epi16(alpha16, 8));
}
static inline __m128i dxt_alpha_high_dwords(__m128i alpha16) {
    return _mm_unpackhi_epi16(_mm_setzero_si128(), _mm_slli_epi16(alpha16, 8));
}
