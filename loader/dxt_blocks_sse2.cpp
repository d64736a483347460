// SSE2 block decoders, one block at a time: the palettes in 16-bit lanes, then
// each block row of four pixels picked by masks made from the index bits.
#include <emmintrin.h>

#include "loader/dxt_kernels.h"
#include "loader/dxt_palettes_sse2.h"

namespace {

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
        return dxt_select_colours(c0, x01, c2, x23, bit0, bit1);
    }
};

inline void store_row(uint8_t* destination, __m128i pixels) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), pixels);
}

// The colour part at `colour`: its palette, alpha `alpha` in the endpoints,
// four-colour mode when `four` is all ones.
inline ColourPicker colour_picker(const uint8_t* colour, int16_t alpha, __m128i four) {
    return ColourPicker(dxt_colour_palette(dxt_endpoints(dxt_load_u32(colour), alpha), four));
}

inline __m128i four_colour_mode(const uint8_t* colour) {
    const uint32_t words = dxt_load_u32(colour);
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
    const uint64_t field = dxt_load_u64(block) >> 16;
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
        const __m128i indices = _mm_set1_epi32(int(dxt_load_u32(blocks + 4)));
        for (int y = 0; y < 4; ++y) store_row(destination + size_t(y) * stride, pick.row(indices, y));
    }
}

void decode_dxt3_row_sse2(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride) {
    const __m128i zero = _mm_setzero_si128();
    for (size_t j = 0; j < count; ++j, blocks += 16, destination += 16) {
        const ColourPicker pick = colour_picker(blocks + 8, 0, _mm_set1_epi32(-1));
        const __m128i indices = _mm_set1_epi32(int(dxt_load_u32(blocks + 12)));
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
        const __m128i indices = _mm_set1_epi32(int(dxt_load_u32(blocks + 12)));
        const DxtAlphaSetup setup = dxt_alpha_setup(blocks[0], blocks[1]);
        __m128i first, second;
        alpha_indices(blocks, first, second);
        const __m128i alpha01 = dxt_alpha_values(setup, first), alpha23 = dxt_alpha_values(setup, second);
        const __m128i alpha_rows[4] = {dxt_alpha_low_dwords(alpha01), dxt_alpha_high_dwords(alpha01),
                                       dxt_alpha_low_dwords(alpha23), dxt_alpha_high_dwords(alpha23)};
        for (int y = 0; y < 4; ++y)
            store_row(destination + size_t(y) * stride, _mm_or_si128(pick.row(indices, y), alpha_rows[y]));
    }
}
