// AVX2 block decoders: two blocks per step, one in each 128-bit half, their
// palettes computed together and each block row of both picked by a variable
// shift of the index words and an in-lane permute, then stored as 32 bytes.
// An odd last block goes through the SSE2 decoder. Only these functions are
// built for AVX2; the rest of the module stays baseline x86-64, and
// simd_level() runs them only where the processor and the operating system
// support AVX2.
#include <immintrin.h>

#include "loader/dxt_kernels.h"
#include "loader/multiply_high.h"
#include "loader/simd_targets.h"

namespace {

// The endpoints and four colours of two colour parts at once, one per 128-bit
// lane, by the rules of the SSE2 decoder's palette: `words`
// holds c0 x4, c1 x4 in the 16-bit lanes of each half, `four` is all ones
// in the lanes of a four-colour block. Each half becomes col0 col1 col2 col3.
QV_AVX2 inline __m256i colour_palettes(__m256i words, __m256i four, int16_t alpha) {
    const __m256i red =
        _mm256_and_si256(_mm256_srli_epi16(words, 2),
                         _mm256_setr_epi16(0x3e00, 0, 0, 0, 0x3e00, 0, 0, 0, 0x3e00, 0, 0, 0, 0x3e00, 0, 0, 0));
    const __m256i green =
        _mm256_and_si256(_mm256_slli_epi16(words, 1),
                         _mm256_setr_epi16(0, 0x0fc0, 0, 0, 0, 0x0fc0, 0, 0, 0, 0x0fc0, 0, 0, 0, 0x0fc0, 0, 0));
    const __m256i blue =
        _mm256_and_si256(_mm256_slli_epi16(words, 9),
                         _mm256_setr_epi16(0, 0, 0x3e00, 0, 0, 0, 0x3e00, 0, 0, 0, 0x3e00, 0, 0, 0, 0x3e00, 0));
    const __m256i fields = _mm256_or_si256(_mm256_or_si256(red, green), blue);
    constexpr int16_t R = WIDEN5_AT_BIT9, G = WIDEN6_AT_BIT6, B = WIDEN5_AT_BIT9;
    const __m256i endpoints =
        _mm256_or_si256(_mm256_mulhi_epu16(fields, _mm256_setr_epi16(R, G, B, 0, R, G, B, 0, R, G, B, 0, R, G, B, 0)),
                        _mm256_setr_epi16(0, 0, 0, alpha, 0, 0, 0, alpha, 0, 0, 0, alpha, 0, 0, 0, alpha));
    const __m256i swapped = _mm256_shuffle_epi32(endpoints, 0x4e);  // e1, e0
    const __m256i twice_plus = _mm256_add_epi16(_mm256_add_epi16(endpoints, endpoints), swapped);
    const __m256i thirds = _mm256_srli_epi16(_mm256_mulhi_epu16(twice_plus, _mm256_set1_epi16(int16_t(THIRD))), 1);
    const __m256i half = _mm256_srli_epi16(_mm256_add_epi16(endpoints, swapped), 1);
    const __m256i middle_only = _mm256_and_si256(half, _mm256_setr_epi32(-1, -1, 0, 0, -1, -1, 0, 0));
    const __m256i between = _mm256_blendv_epi8(middle_only, thirds, four);
    return _mm256_packus_epi16(endpoints, between);
}

// The colours of block row y of two blocks: `indices` holds block A's index
// word in dwords 0-3 and block B's in 4-7, each half of `palettes` the four
// colours of its block. The in-lane permute reads only the low two bits of
// each shifted word, which are the pixel's index.
QV_AVX2 inline __m256i colour_row(__m256i palettes, __m256i indices, int y) {
    const __m256i bits = _mm256_srlv_epi32(
        indices, _mm256_add_epi32(_mm256_set1_epi32(8 * y), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    return _mm256_castps_si256(_mm256_permutevar_ps(_mm256_castsi256_ps(palettes), bits));
}

QV_AVX2 inline void store_row(uint8_t* destination, __m256i pixels) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination), pixels);
}

}  // namespace

QV_AVX2 void decode_dxt1_row_avx2(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride) {
    // Two blocks (16 bytes) per step, each block row of both in one 32-byte
    // store; each half of a register works on one block.
    const __m256i words_of_lane = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3,  //
                                                   8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11, 10, 11, 10, 11);
    const __m256i first_word = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,  //
                                                8, 9, 8, 9, 8, 9, 8, 9, 8, 9, 8, 9, 8, 9, 8, 9);
    const __m128i sign = _mm_set1_epi16(-32768);
    size_t j = 0;
    for (; j + 2 <= count; j += 2, blocks += 16, destination += 32) {
        const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks));
        // The raw words choose the mode, c0 > c1 unsigned (word 0 of each
        // block against word 1); in three-colour mode index 3 is transparent black.
        const __m128i greater =
            _mm_cmpgt_epi16(_mm_xor_si128(pair, sign), _mm_xor_si128(_mm_srli_epi32(pair, 16), sign));
        const __m256i four = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(greater), first_word);
        const __m256i both = _mm256_broadcastsi128_si256(pair);
        const __m256i palettes = colour_palettes(_mm256_shuffle_epi8(both, words_of_lane), four, 255);
        const __m256i indices = _mm256_permutevar8x32_epi32(both, _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3));
        for (int y = 0; y < 4; ++y) store_row(destination + size_t(y) * stride, colour_row(palettes, indices, y));
    }
    if (j < count) decode_dxt1_row_sse2(blocks, count - j, destination, stride);
}

namespace {

QV_AVX2 inline __m256i colour_palettes_of_pair(__m256i pair) {
    const __m256i words_of_lane = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11, 10, 11, 10, 11,  //
                                                   8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11, 10, 11, 10, 11);
    return colour_palettes(_mm256_shuffle_epi8(pair, words_of_lane), _mm256_set1_epi32(-1), 0);
}

QV_AVX2 inline __m256i load_pair(const uint8_t* blocks) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks));
}

QV_AVX2 inline __m256i both(__m128i v) { return _mm256_broadcastsi128_si256(v); }

// The alpha palettes of both blocks of a pair as bytes 0-7 (and again 8-15)
// of each half: the sums w0 * a0 + w1 * a1 in 16-bit lanes with the weights
// of each block's own mode, divided by a multiply-high as in SSE2.
QV_AVX2 inline __m256i alpha_palettes_of_pair(__m256i pair) {
    // A shuffle control byte with its top bit set writes zero: the controls
    // 0x00, 0xff and 0x01, 0xff zero-extend byte 0 (a0) and byte 1 (a1) of
    // each half's block into every 16-bit lane of that half.
    const __m256i a0 = _mm256_shuffle_epi8(pair, _mm256_set1_epi16(int16_t(0xff00 - 0x10000)));
    const __m256i a1 = _mm256_shuffle_epi8(pair, _mm256_set1_epi16(int16_t(0xff01 - 0x10000)));
    const __m256i eight = _mm256_cmpgt_epi16(a0, a1);
    const __m256i w0 = _mm256_blendv_epi8(both(_mm_setr_epi16(5, 0, 4, 3, 2, 1, 0, 0)),
                                          both(_mm_setr_epi16(7, 0, 6, 5, 4, 3, 2, 1)), eight);
    const __m256i w1 = _mm256_blendv_epi8(both(_mm_setr_epi16(0, 5, 1, 2, 3, 4, 0, 0)),
                                          both(_mm_setr_epi16(0, 7, 1, 2, 3, 4, 5, 6)), eight);
    const __m256i reciprocal = _mm256_blendv_epi8(_mm256_set1_epi16(int16_t(FIFTH_AT_BIT2)),
                                                  _mm256_set1_epi16(int16_t(SEVENTH_AT_BIT2)), eight);
    const __m256i sums = _mm256_add_epi16(_mm256_mullo_epi16(a0, w0), _mm256_mullo_epi16(a1, w1));
    const __m256i alpha = _mm256_mulhi_epu16(_mm256_slli_epi16(sums, 2), reciprocal);
    // Six-value mode: entries 6 and 7 are 0 and 255 (their weights are 0).
    const __m256i alphas =
        _mm256_or_si256(alpha, _mm256_andnot_si256(eight, both(_mm_setr_epi16(0, 0, 0, 0, 0, 0, 0, 255))));
    return _mm256_packus_epi16(alphas, alphas);
}

// Byte-shuffle controls that put alpha entry idx of pixel k of block row y
// into byte 3 of dword k and zero bytes 0 to 2 (control 0x80: top bit set,
// so zero). `bits` holds 32 bits of each block's index field from the row
// pair's first row (bit 0 = its pixel 0).
QV_AVX2 inline __m256i alpha_row_control(__m256i bits, int y) {
    const int s = 24 - 12 * (y & 1);
    const __m256i to_byte3 = _mm256_sllv_epi32(bits, _mm256_setr_epi32(s, s - 3, s - 6, s - 9, s, s - 3, s - 6, s - 9));
    return _mm256_or_si256(_mm256_and_si256(to_byte3, _mm256_set1_epi32(0x07000000)), _mm256_set1_epi32(0x00808080));
}

}  // namespace

QV_AVX2 void decode_dxt3_row_avx2(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride) {
    size_t j = 0;
    for (; j + 2 <= count; j += 2, blocks += 32, destination += 32) {
        const __m256i pair = load_pair(blocks);
        const __m256i palettes = colour_palettes_of_pair(pair);
        const __m256i indices = _mm256_shuffle_epi32(pair, 0xff);
        const __m256i alpha_words[2] = {_mm256_shuffle_epi32(pair, 0x00), _mm256_shuffle_epi32(pair, 0x55)};
        for (int y = 0; y < 4; ++y) {
            // 4-bit alpha times 17 in the top byte: n << 28 | n << 24.
            const int s = 16 * (y & 1);
            const __m256i n = _mm256_srlv_epi32(alpha_words[y / 2],
                                                _mm256_setr_epi32(s, s + 4, s + 8, s + 12, s, s + 4, s + 8, s + 12));
            const __m256i alpha = _mm256_or_si256(
                _mm256_slli_epi32(n, 28), _mm256_and_si256(_mm256_slli_epi32(n, 24), _mm256_set1_epi32(0x0f000000)));
            store_row(destination + size_t(y) * stride, _mm256_or_si256(colour_row(palettes, indices, y), alpha));
        }
    }
    if (j < count) decode_dxt3_row_sse2(blocks, count - j, destination, stride);
}

QV_AVX2 void decode_dxt5_row_avx2(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride) {
    size_t j = 0;
    for (; j + 2 <= count; j += 2, blocks += 32, destination += 32) {
        const __m256i pair = load_pair(blocks);
        const __m256i palettes = colour_palettes_of_pair(pair);
        const __m256i indices = _mm256_shuffle_epi32(pair, 0xff);
        const __m256i alphas = alpha_palettes_of_pair(pair);
        // Rows 0-1 are bits 16-39 of the block, rows 2-3 bits 40-63.
        const __m256i alpha_bits[2] = {
            _mm256_shuffle_epi8(pair, _mm256_setr_epi8(2, 3, 4, 5, 2, 3, 4, 5, 2, 3, 4, 5, 2, 3, 4, 5, 2, 3, 4, 5, 2, 3,
                                                       4, 5, 2, 3, 4, 5, 2, 3, 4, 5)),
            _mm256_shuffle_epi8(pair, _mm256_setr_epi8(5, 6, 7, 8, 5, 6, 7, 8, 5, 6, 7, 8, 5, 6, 7, 8, 5, 6, 7, 8, 5, 6,
                                                       7, 8, 5, 6, 7, 8, 5, 6, 7, 8))};
        for (int y = 0; y < 4; ++y) {
            const __m256i alpha = _mm256_shuffle_epi8(alphas, alpha_row_control(alpha_bits[y / 2], y));
            store_row(destination + size_t(y) * stride, _mm256_or_si256(colour_row(palettes, indices, y), alpha));
        }
    }
    if (j < count) decode_dxt5_row_sse2(blocks, count - j, destination, stride);
}
