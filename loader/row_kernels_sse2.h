// Channel arithmetic of the row kernels in SSE2, shared by the SSE2 and SSSE3
// kernels. Internal linkage on purpose: each file compiles its own copy for
// its own instruction set.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "loader/multiply_high.h"
#include "loader/rg_float_store.h"

static inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
static inline void store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Eight pixels' channels as bytes in 16-bit lanes.
struct Channels16 {
    __m128i r, g, b, a;
};

// B, G, R, A to R, G, B, A in each 32-bit lane: green and alpha stay, red
// and blue trade places by 16-bit shifts within each pixel.
static inline __m128i swap_red_blue_sse2(__m128i v) {
    const __m128i low = _mm_set1_epi32(0xff);
    const __m128i red_blue =
        _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), low), _mm_slli_epi32(_mm_and_si128(v, low), 16));
    return _mm_or_si128(_mm_and_si128(v, _mm_set1_epi32(int(0xff00ff00u))), red_blue);
}

// Eight pixels of a layout of one or two bytes, one pixel a 16-bit lane.
template <typename Fields>
static inline __m128i load8_pixels(const uint8_t* row, size_t x) {
    if constexpr (Fields::pixel_bytes == 1)
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x)), _mm_setzero_si128());
    else return load16(row + 2 * x);
}

// The masks take each 5-bit field straight to bit 9 and the 6-bit field to
// bit 6, where a multiply-high widens it.
static inline __m128i widen5_at9(__m128i field) {
    return _mm_mulhi_epu16(field, _mm_set1_epi16(int16_t(WIDEN5_AT_BIT9)));
}
static inline __m128i widen6_at6(__m128i field) {
    return _mm_mulhi_epu16(field, _mm_set1_epi16(int16_t(WIDEN6_AT_BIT6)));
}

struct R5G6B5Fields {
    static constexpr uint32_t pixel_bytes = 2;
    static Channels16 channels(__m128i v) {
        const __m128i at9 = _mm_set1_epi16(0x3e00);
        return {widen5_at9(_mm_and_si128(_mm_srli_epi16(v, 2), at9)),
                widen6_at6(_mm_and_si128(_mm_slli_epi16(v, 1), _mm_set1_epi16(0x0fc0))),
                widen5_at9(_mm_and_si128(_mm_slli_epi16(v, 9), at9)), _mm_setzero_si128()};
    }
};

struct A1R5G5B5Fields {
    static constexpr uint32_t pixel_bytes = 2;
    static Channels16 channels(__m128i v) {
        const __m128i at9 = _mm_set1_epi16(0x3e00);
        return {widen5_at9(_mm_and_si128(_mm_srli_epi16(v, 1), at9)),
                widen5_at9(_mm_and_si128(_mm_slli_epi16(v, 4), at9)),
                widen5_at9(_mm_and_si128(_mm_slli_epi16(v, 9), at9)),
                _mm_and_si128(_mm_srai_epi16(v, 15), _mm_set1_epi16(255))};
    }
};

// 4-bit fields times 17.
struct A4R4G4B4Fields {
    static constexpr uint32_t pixel_bytes = 2;
    static Channels16 channels(__m128i v) {
        const __m128i nibble = _mm_set1_epi16(15), times17 = _mm_set1_epi16(17);
        return {_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(v, 8), nibble), times17),
                _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(v, 4), nibble), times17),
                _mm_mullo_epi16(_mm_and_si128(v, nibble), times17), _mm_mullo_epi16(_mm_srli_epi16(v, 12), times17)};
    }
};

// The 3:3:2 colour byte in the low byte of each lane, the high byte alpha
// (A8R3G3B2) or zero (R3G3B2); each field is masked straight to the bit
// where a multiply-high widens it.
template <uint32_t PixelBytes>
struct ThreeThreeTwoFields {
    static constexpr uint32_t pixel_bytes = PixelBytes;
    static Channels16 channels(__m128i v) {
        const __m128i at12 = _mm_set1_epi16(0x7000);
        const __m128i widen3 = _mm_set1_epi16(int16_t(WIDEN3_AT_BIT12));
        return {_mm_mulhi_epu16(_mm_and_si128(_mm_slli_epi16(v, 7), at12), widen3),
                _mm_mulhi_epu16(_mm_and_si128(_mm_slli_epi16(v, 10), at12), widen3),
                _mm_mulhi_epu16(_mm_slli_epi16(v, 14), _mm_set1_epi16(int16_t(WIDEN2_AT_BIT14))), _mm_srli_epi16(v, 8)};
    }
};
using A8R3G3B2Fields = ThreeThreeTwoFields<2>;
using R3G3B2Fields = ThreeThreeTwoFields<1>;

// Luminance in the low byte of each lane, alpha in the high byte.
struct A8L8Fields {
    static constexpr uint32_t pixel_bytes = 2;
    static Channels16 channels(__m128i v) {
        const __m128i luminance = _mm_and_si128(v, _mm_set1_epi16(0xff));
        return {luminance, luminance, luminance, _mm_srli_epi16(v, 8)};
    }
};

// Luminance in the low nibble, alpha in the high one, each times 17.
struct A4L4Fields {
    static constexpr uint32_t pixel_bytes = 1;
    static Channels16 channels(__m128i v) {
        const __m128i times17 = _mm_set1_epi16(17);
        const __m128i luminance = _mm_mullo_epi16(_mm_and_si128(v, _mm_set1_epi16(15)), times17);
        return {luminance, luminance, luminance, _mm_mullo_epi16(_mm_srli_epi16(v, 4), times17)};
    }
};

// Eight pixels at a time into R, G, B, A host pixels.
template <typename Fields>
static inline uint32_t to_rgba8(const uint8_t* in, uint8_t* out, uint32_t width) {
    size_t x = 0;
    for (; width - x >= 8; x += 8) {
        const Channels16 c = Fields::channels(load8_pixels<Fields>(in, x));
        const __m128i rg = _mm_or_si128(c.r, _mm_slli_epi16(c.g, 8));
        const __m128i ba = _mm_or_si128(c.b, _mm_slli_epi16(c.a, 8));
        store16(out + 4 * x, _mm_unpacklo_epi16(rg, ba));
        store16(out + 4 * x + 16, _mm_unpackhi_epi16(rg, ba));
    }
    return uint32_t(x);
}

// Four 16-bit values (in 32-bit lanes) divided by 65535.
static inline __m128 unorm16_to_floats(__m128i v) { return _mm_div_ps(_mm_cvtepi32_ps(v), _mm_set1_ps(65535.0f)); }

// Four halves (in 32-bit lanes) to floats, bit for bit as half_to_float:
// normal values rebuilt with the exponent rebiased, subnormals as
// (1 + m/1024) * 2^-14 - 2^-14 (exact), the all-ones exponent as 65536.0
// without a mantissa and +-131008.0 with one.
static inline __m128 halves_to_floats(__m128i h) {
    const __m128i sign = _mm_slli_epi32(_mm_and_si128(h, _mm_set1_epi32(0x8000)), 16);
    const __m128i exponent = _mm_and_si128(_mm_srli_epi32(h, 10), _mm_set1_epi32(31));
    const __m128i mantissa = _mm_slli_epi32(_mm_and_si128(h, _mm_set1_epi32(1023)), 13);
    const __m128i normal =
        _mm_or_si128(sign, _mm_or_si128(_mm_slli_epi32(_mm_add_epi32(exponent, _mm_set1_epi32(112)), 23), mantissa));
    const __m128i one_binade = _mm_set1_epi32(113 << 23);
    const __m128 scaled =
        _mm_sub_ps(_mm_castsi128_ps(_mm_or_si128(one_binade, mantissa)), _mm_castsi128_ps(one_binade));
    const __m128i small = _mm_or_si128(sign, _mm_castps_si128(scaled));
    const __m128i no_mantissa = _mm_cmpeq_epi32(mantissa, _mm_setzero_si128());
    const __m128i top = _mm_or_si128(_mm_and_si128(no_mantissa, _mm_set1_epi32(0x47800000)),
                                     _mm_andnot_si128(no_mantissa, _mm_or_si128(sign, _mm_set1_epi32(0x47ffe000))));
    const __m128i is_small = _mm_cmpeq_epi32(exponent, _mm_setzero_si128());
    const __m128i is_top = _mm_cmpeq_epi32(exponent, _mm_set1_epi32(31));
    const __m128i special = _mm_or_si128(_mm_and_si128(is_small, small), _mm_and_si128(is_top, top));
    return _mm_castsi128_ps(_mm_or_si128(special, _mm_andnot_si128(_mm_or_si128(is_small, is_top), normal)));
}

// Four 10:10:10:2 words to four RGBA float pixels. RedLow: red from bits
// 0-9 and blue from 20-29; otherwise the other way round.
template <bool RedLow>
static inline void ten_bit_pixels(__m128i v, float* out) {
    const __m128i ten = _mm_set1_epi32(1023);
    const __m128 tens = _mm_set1_ps(1023.0f);
    const __m128 low = _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(v, ten)), tens);
    const __m128 green = _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(v, 10), ten)), tens);
    const __m128 high = _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(v, 20), ten)), tens);
    const __m128 alpha = _mm_div_ps(_mm_cvtepi32_ps(_mm_srli_epi32(v, 30)), _mm_set1_ps(3.0f));
    __m128 r = RedLow ? low : high, g = green, b = RedLow ? high : low, a = alpha;
    _MM_TRANSPOSE4_PS(r, g, b, a);
    _mm_storeu_ps(out, r);
    _mm_storeu_ps(out + 4, g);
    _mm_storeu_ps(out + 8, b);
    _mm_storeu_ps(out + 12, a);
}
