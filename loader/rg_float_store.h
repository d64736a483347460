// The two-channel float layouts' host pixels, R, G and a blue of +0.0, from
// vectors of R, G pairs: shared by the SSE2 and AVX2 row kernels.
#pragma once

#include <emmintrin.h>

#include <cstdint>

// Four pixels of R, G floats (two vectors, two pixels each) as R, G, +0.0:
// 48 bytes from `out`.
static inline void store_rg_and_zero(uint8_t* out, __m128 first, __m128 second) {
    const auto store = [](uint8_t* to, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v); };
    const __m128i lo = _mm_castps_si128(first), hi = _mm_castps_si128(second);
    // r0 g0 0 r1 | g1 0 r2 g2 | 0 r3 g3 0
    store(out, _mm_unpacklo_epi64(lo, _mm_srli_si128(_mm_slli_epi64(lo, 32), 8)));
    store(out + 16, _mm_unpacklo_epi64(_mm_srli_si128(_mm_srli_epi64(lo, 32), 8), hi));
    store(out + 32, _mm_slli_si128(_mm_srli_si128(hi, 8), 4));
}
