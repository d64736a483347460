#include "loader/dxt_blocks.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

static_assert(std::endian::native == std::endian::little, "block fields are loaded in host byte order");

// Channels widen by truncation, x * 255 / (2^n - 1) rounded down, not by bit
// replication: 5-bit 30 becomes 246, not 247.
constexpr uint32_t expand4(uint32_t v) { return v * 17; }
constexpr uint32_t expand5(uint32_t v) { return v * 255 / 31; }
constexpr uint32_t expand6(uint32_t v) { return v * 255 / 63; }

template <size_t N>
constexpr std::array<uint8_t, N> expansion_table(uint32_t (*expand)(uint32_t)) {
    std::array<uint8_t, N> table{};
    for (uint32_t v = 0; v < N; ++v) table[v] = uint8_t(expand(v));
    return table;
}

constexpr std::array<uint8_t, 32> EXPAND5 = expansion_table<32>(expand5);
constexpr std::array<uint8_t, 64> EXPAND6 = expansion_table<64>(expand6);

inline uint32_t load_u16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline uint32_t load_u32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline uint64_t load_u64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

struct Endpoint {
    uint32_t r, g, b;
};

inline Endpoint endpoint(uint32_t rgb565) {
    return {EXPAND5[rgb565 >> 11], EXPAND6[(rgb565 >> 5) & 63], EXPAND5[rgb565 & 31]};
}

inline uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }
inline uint32_t rgba(Endpoint e, uint32_t a) { return rgba(e.r, e.g, e.b, a); }

// (2 * near + far) / 3 per channel, truncating.
inline uint32_t third_between(Endpoint near, Endpoint far, uint32_t a) {
    return rgba((2 * near.r + far.r) / 3, (2 * near.g + far.g) / 3, (2 * near.b + far.b) / 3, a);
}
inline uint32_t half_between(Endpoint e0, Endpoint e1, uint32_t a) {
    return rgba((e0.r + e1.r) / 2, (e0.g + e1.g) / 2, (e0.b + e1.b) / 2, a);
}

// The colour part of DXT3 and DXT5 blocks is always in four-colour mode; its
// alpha byte stays 0 for the alpha part to fill in.
inline void four_colour_palette(const uint8_t* colour_part, uint32_t (&colour)[4]) {
    const Endpoint e0 = endpoint(load_u16(colour_part));
    const Endpoint e1 = endpoint(load_u16(colour_part + 2));
    colour[0] = rgba(e0, 0);
    colour[1] = rgba(e1, 0);
    colour[2] = third_between(e0, e1, 0);
    colour[3] = third_between(e1, e0, 0);
}

inline void store_pixel_row(uint8_t* destination, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3) {
    const uint32_t pixels[4] = {p0, p1, p2, p3};
    std::memcpy(destination, pixels, sizeof pixels);
}

// a0 > a1: six values between them in sevenths; otherwise four in fifths, then 0 and 255.
inline void alpha_palette(uint32_t a0, uint32_t a1, uint32_t (&alpha)[8]) {
    alpha[0] = a0 << 24;
    alpha[1] = a1 << 24;
    if (a0 > a1) {
        for (uint32_t k = 1; k <= 6; ++k) alpha[k + 1] = ((7 - k) * a0 + k * a1) / 7 << 24;
    } else {
        for (uint32_t k = 1; k <= 4; ++k) alpha[k + 1] = ((5 - k) * a0 + k * a1) / 5 << 24;
        alpha[6] = 0;
        alpha[7] = 255u << 24;
    }
}

// Each decoder writes the 16 pixels of one block, pixel row y at destination +
// y * stride, and nothing else. Every bit pattern decodes.
inline void decode_dxt1_block(const uint8_t* block, uint8_t* destination, size_t stride) {
    const uint32_t c0 = load_u16(block);
    const uint32_t c1 = load_u16(block + 2);
    uint32_t indices = load_u32(block + 4);
    const Endpoint e0 = endpoint(c0);
    const Endpoint e1 = endpoint(c1);
    // The raw words choose the mode: c0 <= c1 gives three colours and a
    // transparent black at index 3.
    const bool four_colours = c0 > c1;
    const uint32_t colour[4] = {
        rgba(e0, 255),
        rgba(e1, 255),
        four_colours ? third_between(e0, e1, 255) : half_between(e0, e1, 255),
        four_colours ? third_between(e1, e0, 255) : 0,
    };
    for (int y = 0; y < 4; ++y, indices >>= 8, destination += stride)
        store_pixel_row(destination, colour[indices & 3], colour[(indices >> 2) & 3], colour[(indices >> 4) & 3],
                        colour[(indices >> 6) & 3]);
}

inline void decode_dxt3_block(const uint8_t* block, uint8_t* destination, size_t stride) {
    uint32_t colour[4];
    four_colour_palette(block + 8, colour);
    uint64_t alpha = load_u64(block);
    uint32_t indices = load_u32(block + 12);
    // 17 * nibble, placed in the alpha byte.
    constexpr uint32_t ALPHA_BYTE = expand4(1) << 24;
    for (int y = 0; y < 4; ++y, indices >>= 8, alpha >>= 16, destination += stride) {
        const auto a = [alpha](int x) { return uint32_t((alpha >> (4 * x)) & 15) * ALPHA_BYTE; };
        store_pixel_row(destination, colour[indices & 3] | a(0), colour[(indices >> 2) & 3] | a(1),
                        colour[(indices >> 4) & 3] | a(2), colour[(indices >> 6) & 3] | a(3));
    }
}

inline void decode_dxt5_block(const uint8_t* block, uint8_t* destination, size_t stride) {
    uint32_t colour[4];
    four_colour_palette(block + 8, colour);
    uint32_t alpha[8];
    alpha_palette(block[0], block[1], alpha);
    uint64_t alpha_indices = load_u64(block) >> 16;
    uint32_t indices = load_u32(block + 12);
    for (int y = 0; y < 4; ++y, indices >>= 8, alpha_indices >>= 12, destination += stride) {
        const auto a = [&alpha, alpha_indices](int x) { return alpha[(alpha_indices >> (3 * x)) & 7]; };
        store_pixel_row(destination, colour[indices & 3] | a(0), colour[(indices >> 2) & 3] | a(1),
                        colour[(indices >> 4) & 3] | a(2), colour[(indices >> 6) & 3] | a(3));
    }
}

using BlockDecoder = void (*)(const uint8_t*, uint8_t*, size_t);

template <BlockDecoder decode, uint32_t BLOCK_BYTES>
void decode_block_row(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride) {
    for (size_t j = 0; j < count; ++j) decode(blocks + j * BLOCK_BYTES, destination + j * 16, stride);
}

// In PixelLayout order from DXT1. DXT2 and DXT4 differ from DXT3 and DXT5 only in
// declaring premultiplied colour; it is delivered as stored.
constexpr DxtVariant VARIANTS[] = {
    {8, decode_block_row<decode_dxt1_block, 8>},
    {16, decode_block_row<decode_dxt3_block, 16>},
    {16, decode_block_row<decode_dxt3_block, 16>},
    {16, decode_block_row<decode_dxt5_block, 16>},
    {16, decode_block_row<decode_dxt5_block, 16>},
};

constexpr int FIRST_VARIANT = static_cast<int>(PixelLayout::DXT1);
static_assert(std::size(VARIANTS) == static_cast<size_t>(PixelLayout::DXT5) - FIRST_VARIANT + 1);
static_assert([] {
    for (size_t i = 0; i < std::size(VARIANTS); ++i)
        if (VARIANTS[i].block_bytes != PIXEL_LAYOUTS[FIRST_VARIANT + i].file_bytes) return false;
    return true;
}(), "block sizes agree with the layout table");

}  // namespace

const DxtVariant* dxt_variant(PixelLayout layout) {
    const int index = static_cast<int>(layout) - FIRST_VARIANT;
    if (index < 0 || index >= static_cast<int>(std::size(VARIANTS))) return nullptr;
    return &VARIANTS[index];
}
