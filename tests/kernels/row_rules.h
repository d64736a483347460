// The row conversion rules of the layouts with vector kernels, computed
// from scratch for the tests: one file pixel to one host
// pixel.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace row_rules {

// These functions turn one file pixel into the host bytes that the vector row kernels must
// reproduce. Each ref_ function reads its pixel low byte first, through le where fields span
// bytes, picks the channels out by shift and mask, and writes them in host order, as bytes or as
// floats. The row tests compare the results with memcmp, so rounding matters to the last bit. The
// le helper takes at most 4 bytes, since a fifth would shift a 32-bit value by 32.
inline uint32_t le(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}

// Pixel x of a row that holds every value. For the 10:10:10:2 layouts: x,
// its reverse and a scramble in the three 10-bit fields, and x's next two
// bits as alpha. Otherwise every 16-bit value in each 16-bit word, the words
// of a pixel 16411 apart (for the 4-byte layouts of bytes as good as any
// bytes that differ from pixel to pixel).
inline void every_value_pixel(uint8_t* p, uint32_t x, uint32_t file_bytes, bool ten_bit_fields) {
    if (ten_bit_fields) {
        const uint32_t v = (x & 1023) << 20 | (1023 - (x & 1023)) << 10 | ((x * 389) & 1023) | (x >> 10 & 3) << 30;
        std::memcpy(p, &v, 4);
        return;
    }
    for (uint32_t w = 0; w < file_bytes / 2; ++w) {
        const uint32_t v = (x + w * 16411) & 0xffff;
        p[2 * w] = uint8_t(v), p[2 * w + 1] = uint8_t(v >> 8);
    }
}

// Truncates instead of rounding: 16 in 5 bits gives 4080 / 31 = 131, though the quotient is 131.6.
// The value must fit in the given bits, or the cast to a byte wraps.
inline uint8_t widen(uint32_t x, int bits) { return uint8_t(x * 255 / ((1u << bits) - 1)); }

// Moves the caller's pointer on by 4, so successive calls fill successive channels. The memcpy
// allows any alignment of the output.
inline void put_float(uint8_t*& out, float f) {
    std::memcpy(out, &f, 4);
    out += 4;
}
// Divides in double and rounds to float once at the end; the largest field value gives exactly
// 1.0.
inline float unorm(uint32_t x, int bits) { return float(double(x) / double((1u << bits) - 1)); }

// The half rules, in double: every finite half is exact there.
inline float half(uint32_t h) {
    const double sign = (h & 0x8000) ? -1.0 : 1.0;
    const int e = int(h >> 10) & 31;
    const double m = double(h & 1023);
    // Infinity of either sign becomes +65536, while a NaN becomes 131008 with its sign kept, so
    // the host gets finite numbers only.
    if (e == 31) return m == 0 ? 65536.0f : float(sign * 131008.0);
    // Zero and the subnormals, which have no implicit leading 1: 0x0001 gives 2^-24.
    if (e == 0) return float(sign * std::ldexp(m / 1024.0, -14));
    return float(sign * std::ldexp(1.0 + m / 1024.0, e - 15));
}

inline void ref_a8r8g8b8(const uint8_t* p, uint8_t* out) { out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = p[3]; }
inline void ref_r8g8b8(const uint8_t* p, uint8_t* out) { out[0] = p[2], out[1] = p[1], out[2] = p[0]; }
inline void ref_x8r8g8b8(const uint8_t* p, uint8_t* out) { ref_r8g8b8(p, out); }
inline void ref_x8b8g8r8(const uint8_t* p, uint8_t* out) { out[0] = p[0], out[1] = p[1], out[2] = p[2]; }
inline void ref_a8l8(const uint8_t* p, uint8_t* out) { out[0] = out[1] = out[2] = p[0], out[3] = p[1]; }
inline void ref_a4l4(const uint8_t* p, uint8_t* out) {
    out[0] = out[1] = out[2] = widen(p[0] & 15u, 4), out[3] = widen(p[0] >> 4, 4);
}
// The 3-bit widening written out: 0, 36, 72, 109, 145, 182, 218, 255.
inline constexpr uint8_t THREE_BITS[8] = {0, 36, 72, 109, 145, 182, 218, 255};
inline void ref_r3g3b2(const uint8_t* p, uint8_t* out) {
    out[0] = THREE_BITS[p[0] >> 5], out[1] = THREE_BITS[(p[0] >> 2) & 7], out[2] = uint8_t((p[0] & 3) * 85);
}
inline void ref_a8r3g3b2(const uint8_t* p, uint8_t* out) {
    ref_r3g3b2(p, out);
    out[3] = p[1];
}
inline void ref_r5g6b5(const uint8_t* p, uint8_t* out) {
    const uint32_t v = le(p, 2);
    out[0] = widen(v >> 11, 5), out[1] = widen((v >> 5) & 63, 6), out[2] = widen(v & 31, 5);
}
inline void ref_x1r5g5b5(const uint8_t* p, uint8_t* out) {
    const uint32_t v = le(p, 2);
    out[0] = widen((v >> 10) & 31, 5), out[1] = widen((v >> 5) & 31, 5), out[2] = widen(v & 31, 5);
}
inline void ref_a1r5g5b5(const uint8_t* p, uint8_t* out) {
    ref_x1r5g5b5(p, out);
    out[3] = (le(p, 2) & 0x8000) ? 255 : 0;
}
inline void ref_x4r4g4b4(const uint8_t* p, uint8_t* out) {
    const uint32_t v = le(p, 2);
    out[0] = uint8_t(((v >> 8) & 15) * 17), out[1] = uint8_t(((v >> 4) & 15) * 17), out[2] = uint8_t((v & 15) * 17);
}
inline void ref_a4r4g4b4(const uint8_t* p, uint8_t* out) {
    ref_x4r4g4b4(p, out);
    out[3] = uint8_t((le(p, 2) >> 12) * 17);
}
inline void ref_a16b16g16r16(const uint8_t* p, uint8_t* out) {
    for (int c = 0; c < 4; ++c) put_float(out, unorm(le(p + 2 * c, 2), 16));
}
inline void ref_l16(const uint8_t* p, uint8_t* out) { put_float(out, unorm(le(p, 2), 16)); }
inline void ref_g16r16(const uint8_t* p, uint8_t* out) {
    put_float(out, unorm(le(p, 2), 16));
    put_float(out, unorm(le(p + 2, 2), 16));
    put_float(out, 0.0f);
}
inline void ref_a16b16g16r16f(const uint8_t* p, uint8_t* out) {
    for (int c = 0; c < 4; ++c) put_float(out, half(le(p + 2 * c, 2)));
}
inline void ref_r16f(const uint8_t* p, uint8_t* out) { put_float(out, half(le(p, 2))); }
inline void ref_g16r16f(const uint8_t* p, uint8_t* out) {
    put_float(out, half(le(p, 2)));
    put_float(out, half(le(p + 2, 2)));
    put_float(out, 0.0f);
}
inline void ref_a2b10g10r10(const uint8_t* p, uint8_t* out) {
    const uint32_t v = le(p, 4);
    put_float(out, unorm((v >> 20) & 1023, 10));
    put_float(out, unorm((v >> 10) & 1023, 10));
    put_float(out, unorm(v & 1023, 10));
    put_float(out, unorm(v >> 30, 2));
}
inline void ref_a2r10g10b10(const uint8_t* p, uint8_t* out) {
    const uint32_t v = le(p, 4);
    put_float(out, unorm(v & 1023, 10));
    put_float(out, unorm((v >> 10) & 1023, 10));
    put_float(out, unorm((v >> 20) & 1023, 10));
    put_float(out, unorm(v >> 30, 2));
}

}  // namespace row_rules
