// The DXT block rules, computed from scratch for the tests: endpoints
// widened as floor(v * 255 / (2^n - 1)), palettes by truncating division,
// pixel k of a block at row k / 4, column k % 4.
#pragma once

#include <array>
#include <cstdint>

namespace dxt_rules {

using Pixels = std::array<std::array<uint8_t, 4>, 16>;

inline uint64_t le(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (8 * i);
    return v;
}

// The colour part's 16 pixels by the rules: endpoints widened as
// floor(v * 255 / (2^n - 1)), interpolated by truncating division.
inline Pixels reference_colours(const uint8_t* part, bool may_be_three_colour) {
    const uint32_t c[2] = {uint32_t(le(part, 2)), uint32_t(le(part + 2, 2))};
    int e[2][3];
    for (int i = 0; i < 2; ++i) {
        e[i][0] = int((c[i] >> 11) * 255 / 31);
        e[i][1] = int(((c[i] >> 5) & 63) * 255 / 63);
        e[i][2] = int((c[i] & 31) * 255 / 31);
    }
    const bool four = !may_be_three_colour || c[0] > c[1];
    int palette[4][4];
    for (int ch = 0; ch < 3; ++ch) {
        palette[0][ch] = e[0][ch];
        palette[1][ch] = e[1][ch];
        palette[2][ch] = four ? (2 * e[0][ch] + e[1][ch]) / 3 : (e[0][ch] + e[1][ch]) / 2;
        palette[3][ch] = four ? (e[0][ch] + 2 * e[1][ch]) / 3 : 0;
    }
    for (int i = 0; i < 4; ++i) palette[i][3] = (i == 3 && !four) ? 0 : 255;
    const uint32_t indices = uint32_t(le(part + 4, 4));
    Pixels out{};
    for (int k = 0; k < 16; ++k)
        for (int ch = 0; ch < 4; ++ch) out[size_t(k)][size_t(ch)] = uint8_t(palette[(indices >> (2 * k)) & 3][ch]);
    return out;
}

inline Pixels reference_dxt1(const uint8_t* block) { return reference_colours(block, true); }

inline Pixels reference_dxt3(const uint8_t* block) {
    Pixels out = reference_colours(block + 8, false);
    const uint64_t alpha = le(block, 8);
    for (int k = 0; k < 16; ++k) out[size_t(k)][3] = uint8_t(((alpha >> (4 * k)) & 15) * 17);
    return out;
}

inline Pixels reference_dxt5(const uint8_t* block) {
    Pixels out = reference_colours(block + 8, false);
    const int a0 = block[0], a1 = block[1];
    int a[8] = {a0, a1};
    for (int i = 1; i <= 6; ++i) a[i + 1] = a0 > a1 ? ((7 - i) * a0 + i * a1) / 7 : ((5 - i) * a0 + i * a1) / 5;
    if (a0 <= a1) a[6] = 0, a[7] = 255;
    const uint64_t field = le(block + 2, 6);
    for (int k = 0; k < 16; ++k) out[size_t(k)][3] = uint8_t(a[(field >> (3 * k)) & 7]);
    return out;
}

}  // namespace dxt_rules
