// SSE2 block decoders, one block at a time: the palettes in 16-bit lanes, then
// each block row of four pixels picked by masks made from the index bits.
#include <emmintrin.h>

#include "loader/block_words.h"
#include "loader/dxt_kernels.h"
#include "loader/multiply_high.h"

namespace {

// The two endpoints of a colour part, widened by truncation, as 16-bit lanes
// R0 G0 B0 A, R1 G1 B1 A: each field masked straight to bit 9 (5 bits) or 6
// (6 bits), then widened by a multiply-high.
inline __m128i widened_endpoints(uint32_t endpoint_words, int16_t alpha) {
    const __m128i words = _mm_cvtsi32_si128(int(endpoint_words));  // c0, c1
    const __m128i pairs = _mm_unpacklo_epi16(words, words);
    const __m128i c = _mm_unpacklo_epi32(pairs, pairs);  // c0 x4, c1 x4
    const __m128i red = _mm_and_si128(_mm_srli_epi16(c, 2), _mm_setr_epi16(0x3e00, 0, 0, 0, 0x3e00, 0, 0, 0));
    const __m128i green = _mm_and_si128(_mm_slli_epi16(c, 1), _mm_setr_epi16(0, 0x0fc0, 0, 0, 0, 0x0fc0, 0, 0));
    const __m128i blue = _mm_and_si128(_mm_slli_epi16(c, 9), _mm_setr_epi16(0, 0, 0x3e00, 0, 0, 0, 0x3e00, 0));
    const __m128i fields = _mm_or_si128(_mm_or_si128(red, green), blue);
    constexpr int16_t R = WIDEN5_AT_BIT9, G = WIDEN6_AT_BIT6, B = WIDEN5_AT_BIT9;
    const __m128i wide = _mm_mulhi_epu16(fields, _mm_setr_epi16(R, G, B, 0, R, G, B, 0));
    return _mm_or_si128(wide, _mm_setr_epi16(0, 0, 0, alpha, 0, 0, 0, alpha));
}

// The four colours as RGBA dwords col0 col1 col2 col3:
//   four colours: (2 e0 + e1) / 3, (e0 + 2 e1) / 3
//   three colours: (e0 + e1) / 2, then zero (black, and alpha 0)
inline __m128i colour_palette(__m128i endpoints, __m128i four_colours) {
    const __m128i swapped = _mm_shuffle_epi32(endpoints, 0x4e);                              // e1, e0
    const __m128i twice_plus = _mm_add_epi16(_mm_add_epi16(endpoints, endpoints), swapped);  // 2 e0 + e1, 2 e1 + e0
    const __m128i thirds = _mm_srli_epi16(_mm_mulhi_epu16(twice_plus, _mm_set1_epi16(int16_t(THIRD))), 1);
    const __m128i half = _mm_srli_epi16(_mm_add_epi16(endpoints, swapped), 1);
    const __m128i middle_only = _mm_and_si128(half, _mm_setr_epi32(-1, -1, 0, 0));
    const __m128i between =
        _mm_or_si128(_mm_and_si128(four_colours, thirds), _mm_andnot_si128(four_colours, middle_only));
    return _mm_packus_epi16(endpoints, between);
}

// Picks, for the four pixels of one block row, col[index] by the two index
// bits: the lanes of `bit0` and `bit1` are all ones where the bit is set.
// a ^ (mask & (a ^ b)) is b where the mask is set and a elsewhere, a select
// that SSE2 lacks; x01 and x23 are col0 ^ col1 and col2 ^ col3.
inline __m128i select_colours(__m128i c0, __m128i x01, __m128i c2, __m128i x23, __m128i bit0, __m128i bit1) {
    const __m128i low = _mm_xor_si128(c0, _mm_and_si128(bit0, x01));
    const __m128i high = _mm_xor_si128(c2, _mm_and_si128(bit0, x23));
    return _mm_xor_si128(low, _mm_and_si128(bit1, _mm_xor_si128(low, high)));
}

// The eight-value (a0 > a1) or six-value alpha palette entries for eight
// 3-bit indices in 16-bit lanes: entry i is ((d - w) a0 + w a1) / d with
// d = 7 or 5 and w = 0, d, 1, 2, ... for i = 0, 1, 2, ...; in six-value mode
// 6 and 7 are 0 and 255. The sum stays below ALPHA_SUM_LIMIT, where a
// multiply-high divides it exactly.
struct AlphaSetup {
    __m128i a0_times_d, step, divisor, reciprocal, six_values;
};

inline AlphaSetup alpha_setup(uint32_t a0, uint32_t a1) {
    const bool eight = a0 > a1;
    const int16_t d = eight ? 7 : 5;
    const int16_t reciprocal = int16_t(eight ? SEVENTH_AT_BIT2 : FIFTH_AT_BIT2);
    return {_mm_set1_epi16(int16_t(a0 * uint32_t(d))), _mm_set1_epi16(int16_t(int32_t(a1) - int32_t(a0))),
            _mm_set1_epi16(d), _mm_set1_epi16(reciprocal), _mm_set1_epi16(eight ? 0 : -1)};
}

inline __m128i alpha_values(const AlphaSetup& s, __m128i index) {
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
inline __m128i alpha_low_dwords(__m128i alpha16) {
    return _mm_unpacklo_epi16(_mm_setzero_si128(), _mm_slli_epi16(alpha16, 8));
}
inline __m128i alpha_high_dwords(__m128i alpha16) {
    return _mm_unpackhi_epi16(_mm_setzero_si128(), _mm_slli_epi16(alpha16, 8));
}

struct ColourPicker {
    __m128i c0, x01, c2, x23;

    explicit ColourPicker(__m128i palette)
        : c0(_mm_shuffle_epi32(palette, 0x00)),
          x01(_mm_xor_si128(c0, _mm_shuffle_epi32(palette, 0x55))),
          c2(_mm_shuffle_epi32(palette, 0xaa)),
          x23(_mm_xor_si128(c2, _mm_shuffle_epi32(palette, 0xff))) {}

    // Block row y of the index word (its 8 bits at 8y are pixels 0 to 3).
    __m128i row(__m128i indices, int y) const {
        const __m128i bits = _mm_srl_epi32(indices, _mm_cvtsi32_si128(8 * y));
        const __m128i low_bit = _mm_setr_epi32(1, 4, 16, 64), high_bit = _mm_setr_epi32(2, 8, 32, 128);
        const __m128i bit0 = _mm_cmpeq_epi32(_mm_and_si128(bits, low_bit), low_bit);
        const __m128i bit1 = _mm_cmpeq_epi32(_mm_and_si128(bits, high_bit), high_bit);
        return select_colours(c0, x01, c2, x23, bit0, bit1);
    }
};

inline void store_row(uint8_t* destination, __m128i pixels) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), pixels);
}

// The colour part at `colour`: its palette, alpha `alpha` in the endpoints,
// four-colour mode when `four` is all ones.
inline ColourPicker colour_picker(const uint8_t* colour, int16_t alpha, __m128i four) {
    return ColourPicker(colour_palette(widened_endpoints(load_u32(colour), alpha), four));
}

inline __m128i four_colour_mode(const uint8_t* colour) {
    const uint32_t words = load_u32(colour);
    return _mm_set1_epi32(-int32_t((words & 0xffff) > (words >> 16)));
}

// The 4-bit alpha of 16 pixels as bytes times 17, pixel k in byte k.
inline __m128i explicit_alpha(const uint8_t* block) {
    const __m128i nibbles = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(block));
    const __m128i mask = _mm_set1_epi8(15);
    const __m128i values =
        _mm_unpacklo_epi8(_mm_and_si128(nibbles, mask), _mm_and_si128(_mm_srli_epi16(nibbles, 4), mask));
    return _mm_or_si128(values, _mm_slli_epi16(values, 4));
}

// The 3-bit alpha indices of pixels 8h to 8h + 7 in 16-bit lanes. Lane k
// holds the 16 bits of the index field from bit 24h (k < 5) or 24h + 8, and
// a multiply by a power of two moves its index to the top three bits.
inline void alpha_indices(const uint8_t* block, __m128i& first, __m128i& second) {
    const uint64_t field = load_u64(block) >> 16;
    const uint64_t words = (field & 0xffff) | ((field >> 8) & 0xffff) << 16 | ((field >> 24) & 0xffff) << 32 |
                           ((field >> 32) & 0xffff) << 48;
    const __m128i w = _mm_cvtsi64_si128(int64_t(words));
    const __m128i both = _mm_unpacklo_epi64(w, w);
    const __m128i to_top = _mm_setr_epi16(8192, 1024, 128, 16, 2, 64, 8, 1);
    const __m128i low = _mm_shufflehi_epi16(_mm_shufflelo_epi16(both, 0x00), 0x54);
    const __m128i high = _mm_shufflehi_epi16(_mm_shufflelo_epi16(both, 0xaa), 0xfe);
    first = _mm_srli_epi16(_mm_mullo_epi16(low, to_top), 13);
    second = _mm_srli_epi16(_mm_mullo_epi16(high, to_top), 13);
}

}  // namespace

void decode_dxt1_row_sse2(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride) {
    for (size_t j = 0; j < count; ++j, blocks += 8, destination += 16) {
        // The raw words choose the mode; in three-colour mode index 3 is transparent black.
        const ColourPicker pick = colour_picker(blocks, 255, four_colour_mode(blocks));
        const __m128i indices = _mm_set1_epi32(int(load_u32(blocks + 4)));
        for (int y = 0; y < 4; ++y) store_row(destination + size_t(y) * stride, pick.row(indices, y));
    }
}

void decode_dxt3_row_sse2(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride) {
    const __m128i zero = _mm_setzero_si128();
    for (size_t j = 0; j < count; ++j, blocks += 16, destination += 16) {
        const ColourPicker pick = colour_picker(blocks + 8, 0, _mm_set1_epi32(-1));
        const __m128i indices = _mm_set1_epi32(int(load_u32(blocks + 12)));
        const __m128i alpha = explicit_alpha(blocks);
        const __m128i rows01 = _mm_unpacklo_epi8(zero, alpha), rows23 = _mm_unpackhi_epi8(zero, alpha);
        const __m128i alpha_rows[4] = {_mm_unpacklo_epi16(zero, rows01), _mm_unpackhi_epi16(zero, rows01),
                                       _mm_unpacklo_epi16(zero, rows23), _mm_unpackhi_epi16(zero, rows23)};
        for (int y = 0; y < 4; ++y)
            store_row(destination + size_t(y) * stride, _mm_or_si128(pick.row(indices, y), alpha_rows[y]));
    }
}

void decode_dxt5_row_sse2(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride) {
    for (size_t j = 0; j < count; ++j, blocks += 16, destination += 16) {
        const ColourPicker pick = colour_picker(blocks + 8, 0, _mm_set1_epi32(-1));
        const __m128i indices = _mm_set1_epi32(int(load_u32(blocks + 12)));
        const AlphaSetup setup = alpha_setup(blocks[0], blocks[1]);
        __m128i first, second;
        alpha_indices(blocks, first, second);
        const __m128i alpha01 = alpha_values(setup, first), alpha23 = alpha_values(setup, second);
        const __m128i alpha_rows[4] = {alpha_low_dwords(alpha01), alpha_high_dwords(alpha01), alpha_low_dwords(alpha23),
                                       alpha_high_dwords(alpha23)};
        for (int y = 0; y < 4; ++y)
            store_row(destination + size_t(y) * stride, _mm_or_si128(pick.row(indices, y), alpha_rows[y]));
    }
}
