// SSSE3 row kernels: a byte shuffle does the 24-bit reordering and packing
// that SSE2 builds from shifts and masks. Only these functions are built for
// SSSE3; simd_level() runs them only where the processor has it.
#include <tmmintrin.h>

#include "loader/row_kernels.h"
#include "loader/row_kernels_sse2.h"

#define QV_SSSE3 __attribute__((target("ssse3")))

namespace {

template <typename Fields>
QV_SSSE3 uint32_t to_rgb8_ssse3(const uint8_t* in, uint8_t* out, uint32_t width) {
    // Control bytes of -1 have their top bit set: those bytes are zeroed.
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    size_t x = 0;
    for (; width - x >= 10; x += 8) {
        const Channels16 c = Fields::channels(load16(in + 2 * x));
        const __m128i rg = _mm_or_si128(c.r, _mm_slli_epi16(c.g, 8));
        store16(out + 3 * x, _mm_shuffle_epi8(_mm_unpacklo_epi16(rg, c.b), pack));
        store16(out + 3 * x + 12, _mm_shuffle_epi8(_mm_unpackhi_epi16(rg, c.b), pack));
    }
    return uint32_t(x);
}

}  // namespace

// Five pixels per window, the sixteenth byte shuffled onto itself, so
// windows may follow one another in place.
QV_SSSE3 uint32_t r8g8b8_ssse3(const uint8_t* in, uint8_t* out, uint32_t width) {
    const __m128i swap = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    // As in SSE2: each window loaded before the previous one is stored.
    size_t x = 0;
    if (width < 6) return 0;
    __m128i window = load16(in);
    for (; width - x >= 11; x += 5) {
        const __m128i next = load16(in + 3 * (x + 5));
        store16(out + 3 * x, _mm_shuffle_epi8(window, swap));
        window = next;
    }
    store16(out + 3 * x, _mm_shuffle_epi8(window, swap));
    return uint32_t(x + 5);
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
