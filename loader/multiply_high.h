// The divisions and bit widenings of the vector code, done as the high half
// of an unsigned 16-bit multiply, mulhi(x, m) = (x * m) >> 16, which SSE2
// does for eight lanes in one instruction. Each rule is checked below, at
// compile time, for every input the code can give it.
#pragma once

#include <cstdint>

constexpr uint32_t multiply_high(uint32_t x, uint32_t multiplier) { return (x * multiplier) >> 16; }

// floor(v * 255 / 31) is mulhi(v << 9, WIDEN5_AT_BIT9) for a 5-bit v, and
// floor(v * 255 / 63) is mulhi(v << 6, WIDEN6_AT_BIT6) for a 6-bit v: a mask
// takes each field straight to that bit.
inline constexpr uint16_t WIDEN5_AT_BIT9 = 1053;
inline constexpr uint16_t WIDEN6_AT_BIT6 = 4145;

// floor(v * 255 / 7) is mulhi(v << 12, WIDEN3_AT_BIT12) for a 3-bit v, and
// v * 85 is mulhi(v << 14, WIDEN2_AT_BIT14) for a 2-bit v.
inline constexpr uint16_t WIDEN3_AT_BIT12 = 583;
inline constexpr uint16_t WIDEN2_AT_BIT14 = 340;

// x / 3 is mulhi(x, THIRD) >> 1 for every 16-bit x.
inline constexpr uint16_t THIRD = 0xaaab;

// An alpha palette entry's weighted sum w0 * a0 + w1 * a1 stays below
// ALPHA_SUM_LIMIT; sum / 7 is mulhi(sum << 2, SEVENTH_AT_BIT2) and sum / 5 is
// mulhi(sum << 2, FIFTH_AT_BIT2) there.
inline constexpr uint32_t ALPHA_SUM_LIMIT = 7 * 255 + 1;
inline constexpr uint16_t SEVENTH_AT_BIT2 = 2341;
inline constexpr uint16_t FIFTH_AT_BIT2 = 3277;

static_assert(
    [] {
        for (uint32_t v = 0; v < 32; ++v)
            if (multiply_high(v << 9, WIDEN5_AT_BIT9) != v * 255 / 31) return false;
        for (uint32_t v = 0; v < 64; ++v)
            if (multiply_high(v << 6, WIDEN6_AT_BIT6) != v * 255 / 63) return false;
        for (uint32_t v = 0; v < 8; ++v)
            if (multiply_high(v << 12, WIDEN3_AT_BIT12) != v * 255 / 7) return false;
        for (uint32_t v = 0; v < 4; ++v)
            if (multiply_high(v << 14, WIDEN2_AT_BIT14) != v * 85) return false;
        return true;
    }(),
    "the 2-, 3-, 5- and 6-bit widenings truncate as v * 255 / (2^n - 1)");

static_assert(
    [] {
        for (uint32_t x = 0; x < 65536; ++x)
            if (multiply_high(x, THIRD) >> 1 != x / 3) return false;
        return true;
    }(),
    "thirds are exact for every 16-bit lane");

static_assert(
    [] {
        for (uint32_t sum = 0; sum < ALPHA_SUM_LIMIT; ++sum)
            if (multiply_high(sum << 2, SEVENTH_AT_BIT2) != sum / 7 ||
                multiply_high(sum << 2, FIFTH_AT_BIT2) != sum / 5)
                return false;
        return (ALPHA_SUM_LIMIT - 1) << 2 < 65536;
    }(),
    "sevenths and fifths are exact for every alpha sum, and the shifted sum fits a 16-bit lane");
