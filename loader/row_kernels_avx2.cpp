// AVX2 row kernels for the 16-bit float and unorm layouts: eight values per
// step, halves through the F16C conversion (every processor with AVX2 has
// it, and simd_level() checks both) with the all-ones exponent replaced by
// this loader's 65536.0 and +-131008.0 instead of infinities and NaNs.
#include <immintrin.h>

#include "loader/row_kernels.h"

#define QV_AVX2 __attribute__((target("avx2,f16c")))

namespace {

QV_AVX2 inline __m256 halves_to_floats(__m128i halves) {
    const __m256i h = _mm256_cvtepu16_epi32(halves);
    const __m256i exponent = _mm256_set1_epi32(0x7c00);
    const __m256i top = _mm256_cmpeq_epi32(_mm256_and_si256(h, exponent), exponent);
    const __m256i no_mantissa =
        _mm256_cmpeq_epi32(_mm256_and_si256(h, _mm256_set1_epi32(1023)), _mm256_setzero_si256());
    const __m256i sign = _mm256_slli_epi32(_mm256_and_si256(h, _mm256_set1_epi32(0x8000)), 16);
    const __m256i top_value = _mm256_blendv_epi8(_mm256_or_si256(sign, _mm256_set1_epi32(0x47ffe000)),
                                                 _mm256_set1_epi32(0x47800000), no_mantissa);
    return _mm256_blendv_ps(_mm256_cvtph_ps(halves), _mm256_castsi256_ps(top_value), _mm256_castsi256_ps(top));
}

QV_AVX2 inline __m256 unorm16_to_floats(__m128i words) {
    return _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(words)), _mm256_set1_ps(65535.0f));
}

// Eight 16-bit values per step, `Words` per pixel, each to one float.
template <uint32_t Words, bool Halves>
QV_AVX2 uint32_t words_to_floats_avx2(const uint8_t* in, uint8_t* out, uint32_t width) {
    const size_t words = size_t(width) * Words;
    size_t w = 0;
    for (; words - w >= 8; w += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * w));
        _mm256_storeu_ps(reinterpret_cast<float*>(out + 4 * w), Halves ? halves_to_floats(v) : unorm16_to_floats(v));
    }
    return uint32_t(w / Words);
}

}  // namespace

QV_AVX2 uint32_t a16b16g16r16_avx2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return words_to_floats_avx2<4, false>(in, out, width);
}
QV_AVX2 uint32_t l16_avx2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return words_to_floats_avx2<1, false>(in, out, width);
}
QV_AVX2 uint32_t a16b16g16r16f_avx2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return words_to_floats_avx2<4, true>(in, out, width);
}
QV_AVX2 uint32_t r16f_avx2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return words_to_floats_avx2<1, true>(in, out, width);
}
