// AVX2 row kernels for the packed 16-bit and 8-bit layouts whose host pixel
// is R, G, B: sixteen pixels a step, the channels widened in 16-bit lanes as
// the SSE2 fields do (the same masks and multiply-highs, a register of 32
// bytes at a time), then packed to 3-byte pixels by a byte shuffle per lane
// and a lane permute. The SSSE3 kernel takes what remains.
#include <immintrin.h>

#include "loader/multiply_high.h"
#include "loader/row_kernels.h"
#include "loader/simd_targets.h"

namespace {

struct Channels256 {
    __m256i r, g, b;
};

QV_AVX2 inline __m256i set16(uint16_t value) { return _mm256_set1_epi16(int16_t(value)); }

QV_AVX2 inline __m256i load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

struct R5G6B5 {
    static constexpr uint32_t pixel_bytes = 2;
    QV_AVX2 static Channels256 channels(__m256i v) {
        const __m256i at9 = set16(0x3e00), widen5 = set16(WIDEN5_AT_BIT9);
        return {_mm256_mulhi_epu16(_mm256_and_si256(_mm256_srli_epi16(v, 2), at9), widen5),
                _mm256_mulhi_epu16(_mm256_and_si256(_mm256_slli_epi16(v, 1), set16(0x0fc0)), set16(WIDEN6_AT_BIT6)),
                _mm256_mulhi_epu16(_mm256_and_si256(_mm256_slli_epi16(v, 9), at9), widen5)};
    }
};

struct X1R5G5B5 {
    static constexpr uint32_t pixel_bytes = 2;
    QV_AVX2 static Channels256 channels(__m256i v) {
        const __m256i at9 = set16(0x3e00), widen5 = set16(WIDEN5_AT_BIT9);
        return {_mm256_mulhi_epu16(_mm256_and_si256(_mm256_srli_epi16(v, 1), at9), widen5),
                _mm256_mulhi_epu16(_mm256_and_si256(_mm256_slli_epi16(v, 4), at9), widen5),
                _mm256_mulhi_epu16(_mm256_and_si256(_mm256_slli_epi16(v, 9), at9), widen5)};
    }
};

struct X4R4G4B4 {
    static constexpr uint32_t pixel_bytes = 2;
    QV_AVX2 static Channels256 channels(__m256i v) {
        const __m256i nibble = set16(15), times17 = set16(17);
        return {_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(v, 8), nibble), times17),
                _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(v, 4), nibble), times17),
                _mm256_mullo_epi16(_mm256_and_si256(v, nibble), times17)};
    }
};

// One byte a pixel, widened to a lane.
struct R3G3B2 {
    static constexpr uint32_t pixel_bytes = 1;
    QV_AVX2 static Channels256 channels(__m256i v) {
        const __m256i at12 = set16(0x7000), widen3 = set16(WIDEN3_AT_BIT12);
        return {_mm256_mulhi_epu16(_mm256_and_si256(_mm256_slli_epi16(v, 7), at12), widen3),
                _mm256_mulhi_epu16(_mm256_and_si256(_mm256_slli_epi16(v, 10), at12), widen3),
                _mm256_mulhi_epu16(_mm256_slli_epi16(v, 14), set16(WIDEN2_AT_BIT14))};
    }
};

// Sixteen pixels of one or two bytes, one pixel a 16-bit lane.
template <typename Fields>
QV_AVX2 inline __m256i load16_pixels(const uint8_t* row, size_t x) {
    if constexpr (Fields::pixel_bytes == 1)
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)));
    else return load32(row + 2 * x);
}

// Each 32-byte store carries 24 bytes; the second of a step must still end
// inside the row.
template <typename Fields>
QV_AVX2 uint32_t to_rgb8_avx2(const uint8_t* in, uint8_t* out, uint32_t width, RowKernel rest) {
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    size_t x = 0;
    for (; width - x >= 19; x += 16) {
        const Channels256 c = Fields::channels(load16_pixels<Fields>(in, x));
        const __m256i rg = _mm256_or_si256(c.r, _mm256_slli_epi16(c.g, 8));
        // R, G, B, 0 words: pixels 0-3 and 8-11 in `low`, 4-7 and 12-15 in `high`.
        const __m256i low = _mm256_unpacklo_epi16(rg, c.b), high = _mm256_unpackhi_epi16(rg, c.b);
        const __m256i first = _mm256_permute2x128_si256(low, high, 0x20);
        const __m256i second = _mm256_permute2x128_si256(low, high, 0x31);
        auto* to = reinterpret_cast<__m256i*>(out + 3 * x);
        _mm256_storeu_si256(to, _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(first, pack), join));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 3 * x + 24),
                            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(second, pack), join));
    }
    return uint32_t(x) + rest(in + Fields::pixel_bytes * x, out + 3 * x, width - uint32_t(x));
}

}  // namespace

QV_AVX2 uint32_t r5g6b5_avx2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return to_rgb8_avx2<R5G6B5>(in, out, width, r5g6b5_ssse3);
}
QV_AVX2 uint32_t x1r5g5b5_avx2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return to_rgb8_avx2<X1R5G5B5>(in, out, width, x1r5g5b5_ssse3);
}
QV_AVX2 uint32_t x4r4g4b4_avx2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return to_rgb8_avx2<X4R4G4B4>(in, out, width, x4r4g4b4_ssse3);
}
QV_AVX2 uint32_t r3g3b2_avx2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return to_rgb8_avx2<R3G3B2>(in, out, width, r3g3b2_ssse3);
}
