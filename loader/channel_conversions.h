// Channel conversions shared by the row readers and the block decoder.
// Narrow channels widen to bytes by x * 255 / (2^n - 1) rounded down, so
// 5-bit 3 is 24, not 25. Unsigned channels become floats by one
// double-precision division rounded once to float.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

// An n-bit field (already shifted down and masked) as a byte, by the same
// rule: an exact multiple where 2^n - 1 divides 255, else a small table
// (measured faster in row loops than the division or a multiply-shift).
template <unsigned Bits>
inline constexpr auto EXPANSION_TABLE = [] {
    std::array<uint8_t, (1u << Bits)> table{};
    for (uint32_t x = 0; x < table.size(); ++x) table[x] = uint8_t(x * 255 / ((1u << Bits) - 1));
    return table;
}();

template <unsigned Bits>
constexpr uint8_t expand_to_byte(uint32_t x) {
    static_assert(Bits >= 1 && Bits <= 8);
    constexpr uint32_t largest = (1u << Bits) - 1;
    if constexpr (255 % largest == 0) {  // 1, 2, 4 and 8 bits
        // Narrowing through 16 bits lets the vectoriser use 16-bit lanes.
        const uint16_t product = uint16_t(x * (255 / largest));
        return uint8_t(product);
    } else {
        return EXPANSION_TABLE<Bits>[x];
    }
}

template <unsigned Bits>
constexpr float unorm_to_float(uint32_t x) {
    static_assert(Bits >= 1 && Bits <= 16);
    return float(double(x) / double((1u << Bits) - 1));
}

// IEEE half to float. Every finite half is exact in single precision, so
// building the bits directly gives the same values as 2^(e-15) * (1 + m/1024).
// The all-ones exponent does not give infinities or NaNs: 65536.0 for both
// signs when the mantissa is 0, otherwise +-131008.0, what that formula yields
// for e = 31 with the largest mantissa. Written with selects so that row
// loops vectorise. The one piece of float arithmetic, a subnormal's m * 2^-24
// as float(m) * 2^-24, is exact whatever the rounding, and its operands are
// whole numbers, never denormal: on any lane of any width the compiler
// computes, stale ones included, it can raise at most an inexact (for a
// stale integer beyond 2^24), no other exception.
constexpr float half_to_float(uint16_t h) {
    const uint32_t sign = uint32_t(h & 0x8000u) << 16;
    const uint32_t exponent = (h >> 10) & 31u;
    const uint32_t mantissa = h & 1023u;
    const uint32_t normal = sign | (((exponent + 112) << 23) | mantissa << 13);
    const uint32_t small = sign | std::bit_cast<uint32_t>(float(int32_t(mantissa)) * 0x1p-24f);
    const uint32_t no_mantissa = 0u - uint32_t(mantissa == 0);
    const uint32_t top = (no_mantissa & 0x47800000u) | (~no_mantissa & (sign | 0x47ffe000u));
    const uint32_t is_small = 0u - uint32_t(exponent == 0), is_top = 0u - uint32_t(exponent == 31);
    return std::bit_cast<float>((is_small & small) | (is_top & top) | (~(is_small | is_top) & normal));
}

static_assert(expand_to_byte<5>(3) == 24 && expand_to_byte<6>(21) == 85 && expand_to_byte<3>(2) == 72);
static_assert(expand_to_byte<4>(1) == 17 && expand_to_byte<1>(1) == 255);
static_assert(half_to_float(0x3c00) == 1.0f && half_to_float(0xfe00) == -131008.0f);
static_assert(half_to_float(0x0001) == 0x1p-24f && half_to_float(0x83ff) == -0x1.ff8p-15f &&
              half_to_float(0x0200) == 0x1p-15f && std::bit_cast<uint32_t>(half_to_float(0x8000)) == 0x80000000u);
