// AVX2 row kernels for the byte-order layouts (32 bytes a shuffle) and the
// 16-bit float and unorm layouts: eight values per step, halves through the
// F16C conversion (every processor with AVX2 has it, and simd_level() checks
// both) with the all-ones exponent replaced by this loader's 65536.0 and
// +-131008.0 instead of infinities and NaNs.
#include <immintrin.h>

#include "loader/rg_float_store.h"
#include "loader/row_kernels.h"
#include "loader/simd_targets.h"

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

// Two 16-bit values a pixel, red and green, each to a float; blue +0.0.
template <bool Halves>
QV_AVX2 uint32_t two_words_to_floats_avx2(const uint8_t* in, uint8_t* out, uint32_t width) {
    size_t x = 0;
    for (; width - x >= 4; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
        const __m256 rg = Halves ? halves_to_floats(v) : unorm16_to_floats(v);
        store_rg_and_zero(out + 12 * x, _mm256_castps256_ps128(rg), _mm256_extractf128_ps(rg, 1));
    }
    return uint32_t(x);
}

QV_AVX2 inline __m256i load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
QV_AVX2 inline void store32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

}  // namespace

// B, G, R, A to R, G, B, A by one byte shuffle per 32 bytes, sixteen
// pixels per step and eight for what remains.
QV_AVX2 uint32_t a8r8g8b8_avx2(const uint8_t* in, uint8_t* out, uint32_t width) {
    const __m256i swap = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15,  //
                                          2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    size_t x = 0;
    for (; width - x >= 16; x += 16) {
        const __m256i a = load32(in + 4 * x), b = load32(in + 4 * x + 32);
        store32(out + 4 * x, _mm256_shuffle_epi8(a, swap));
        store32(out + 4 * x + 32, _mm256_shuffle_epi8(b, swap));
    }
    if (width - x >= 8) {
        store32(out + 4 * x, _mm256_shuffle_epi8(load32(in + 4 * x), swap));
        x += 8;
    }
    return uint32_t(x);
}

namespace {

// 4-byte pixels to RGB8: a byte shuffle packs each lane's four pixels into
// its low 12 bytes and a lane permute joins the two, eight pixels per 32-byte
// store of which 24 bytes count; the SSSE3 kernel takes what remains.
QV_AVX2 uint32_t four_to_three_bytes_avx2(const uint8_t* in, uint8_t* out, uint32_t width, __m256i shuffle,
                                          RowKernel rest) {
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    size_t x = 0;
    for (; width - x >= 11; x += 8)
        store32(out + 3 * x, _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(load32(in + 4 * x), shuffle), join));
    return uint32_t(x) + rest(in + 4 * x, out + 3 * x, width - uint32_t(x));
}

}  // namespace

QV_AVX2 uint32_t x8r8g8b8_avx2(const uint8_t* in, uint8_t* out, uint32_t width) {
    const __m256i swap_and_pack = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                                                   2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    return four_to_three_bytes_avx2(in, out, width, swap_and_pack, x8r8g8b8_ssse3);
}
QV_AVX2 uint32_t x8b8g8r8_avx2(const uint8_t* in, uint8_t* out, uint32_t width) {
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    return four_to_three_bytes_avx2(in, out, width, pack, x8b8g8r8_ssse3);
}

namespace {

// 24-bit B, G, R to R, G, B, 32 host bytes a step. Host byte j is file
// byte j + 2, j or j - 2 as j is the first, second or third byte of its
// pixel; for a 16-byte lane those lie in the two file windows that start 2
// bytes before it and 2 bytes after it, so one byte shuffle of each, merged,
// makes the lane. A byte's place in its pixel moves on by 2 from one step to
// the next: three steps (32 pixels) make a round, with a pair of shuffles each.
struct R8G8B8Shuffles {
    alignas(32) int8_t low[3][32];   // from the window 2 bytes before: lane bytes -2 to 13
    alignas(32) int8_t high[3][32];  // from the window 2 bytes after: lane bytes 2 to 17
};

constexpr R8G8B8Shuffles r8g8b8_shuffles() {
    R8G8B8Shuffles s{};
    for (int step = 0; step < 3; ++step)
        for (int i = 0; i < 32; ++i) {
            const int j = 32 * step + i;
            const int from = i % 16 + (j % 3 == 0 ? 2 : j % 3 == 2 ? -2 : 0);  // from the lane's start
            s.low[step][i] = from <= 13 ? int8_t(from + 2) : int8_t(-128);     // -128: zero
            s.high[step][i] = from <= 13 ? int8_t(-128) : int8_t(from - 2);
        }
    return s;
}

constexpr R8G8B8Shuffles R8G8B8_SHUFFLES = r8g8b8_shuffles();

QV_AVX2 inline __m256i shuffles(const int8_t (&control)[32]) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(control));
}

}  // namespace

// Whole rounds while the last window of the round ends inside the row; the
// SSSE3 windows take the rest but the last few pixels. Each step's windows
// are loaded before the step before it is stored: in place, the low window
// reaches 2 bytes back into that step's bytes.
//
// The row mostly comes from the file stream's read-ahead, which the system's
// copy has just filled and which has largely left the first-level cache.
// The shuffles take about three times as long as copying the row, so the
// processor's own prefetching falls behind; asking for the lines ahead of
// the windows lets their fetch overlap the shuffles, which took about a third
// off what a 4096 x 4096 load spent beyond a pass-through load of the same
// bytes. A prefetch past the row's end (into the next row, or beyond the
// buffer) is only a hint.
QV_AVX2 uint32_t r8g8b8_avx2(const uint8_t* in, uint8_t* out, uint32_t width) {
    constexpr size_t ROUND = 96, REACH = ROUND + 2;  // bytes a round writes, and reads
    constexpr size_t PREFETCH_AHEAD = 1024;          // best of 256 to 4096 in load benchmarks
    const size_t bytes = size_t(width) * 3;
    size_t at = 0;
    if (bytes >= REACH) {
        const __m256i low0 = shuffles(R8G8B8_SHUFFLES.low[0]), high0 = shuffles(R8G8B8_SHUFFLES.high[0]);
        const __m256i low1 = shuffles(R8G8B8_SHUFFLES.low[1]), high1 = shuffles(R8G8B8_SHUFFLES.high[1]);
        const __m256i low2 = shuffles(R8G8B8_SHUFFLES.low[2]), high2 = shuffles(R8G8B8_SHUFFLES.high[2]);
        // Nothing lies before the row: the first low window is the first 32
        // bytes moved 2 bytes up across the lanes (the 2 zeros go unused).
        const __m256i first = load32(in);
        __m256i low = _mm256_alignr_epi8(first, _mm256_permute2x128_si256(first, first, 0x08), 14);
        __m256i high = load32(in + 2);
        for (;;) {
            const bool another = bytes - at >= ROUND + REACH;
            // Two lines a round cover the round's 96 bytes wherever they fall.
            _mm_prefetch(reinterpret_cast<const char*>(in + at + PREFETCH_AHEAD), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(in + at + PREFETCH_AHEAD + 64), _MM_HINT_T0);
            __m256i lane = _mm256_or_si256(_mm256_shuffle_epi8(low, low0), _mm256_shuffle_epi8(high, high0));
            low = load32(in + at + 30), high = load32(in + at + 34);
            store32(out + at, lane);
            lane = _mm256_or_si256(_mm256_shuffle_epi8(low, low1), _mm256_shuffle_epi8(high, high1));
            low = load32(in + at + 62), high = load32(in + at + 66);
            store32(out + at + 32, lane);
            lane = _mm256_or_si256(_mm256_shuffle_epi8(low, low2), _mm256_shuffle_epi8(high, high2));
            if (another) low = load32(in + at + 94), high = load32(in + at + 98);
            store32(out + at + 64, lane);
            at += ROUND;
            if (!another) break;
        }
    }
    const uint32_t done = uint32_t(at / 3);
    return done + r8g8b8_ssse3(in + at, out + at, width - done);
}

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
QV_AVX2 uint32_t g16r16_avx2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return two_words_to_floats_avx2<false>(in, out, width);
}
QV_AVX2 uint32_t g16r16f_avx2(const uint8_t* in, uint8_t* out, uint32_t width) {
    return two_words_to_floats_avx2<true>(in, out, width);
}
