// The scalar block decoders: the reference that every vector decoder must
// match byte for byte.
#include <cstring>

#include "dds/pixel_layout.h"
#include "loader/block_words.h"
#include "loader/channel_conversions.h"
#include "loader/dxt_kernels.h"
#include "loader/multiply_high.h"

namespace {

// Endpoints widen by truncation, not by bit replication: 5-bit 30 becomes
// 246, not 247. A table look-up per channel is cheaper than the arithmetic.
constexpr const auto& EXPAND5 = EXPANSION_TABLE<5>;
constexpr const auto& EXPAND6 = EXPANSION_TABLE<6>;

// Truncating division of alpha sums as a multiply and a shift, so that the
// block's mode picks a multiplier instead of taking a branch that mispredicts
// on mixed blocks: mulhi(sum << 2, reciprocal) with its two shifts folded.
constexpr uint32_t divide_alpha_sum(uint32_t sum, uint32_t reciprocal) { return sum * reciprocal >> 14; }
static_assert([] {
    for (uint32_t sum = 0; sum < ALPHA_SUM_LIMIT; ++sum)
        if (divide_alpha_sum(sum, SEVENTH_AT_BIT2) != multiply_high(sum << 2, SEVENTH_AT_BIT2) ||
            divide_alpha_sum(sum, FIFTH_AT_BIT2) != multiply_high(sum << 2, FIFTH_AT_BIT2))
            return false;
    return true;
}());

inline uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

// The four colours of a colour part, R, G, B in the low three bytes and
// `opaque` or-ed in, except for the black of three-colour mode:
//   four colours: e0, e1, (2 * e0 + e1) / 3, (e0 + 2 * e1) / 3
//   three colours: e0, e1, (e0 + e1) / 2, black with alpha 0
// Measured, a branch on the mode beats computing both and selecting, even
// on random blocks.
inline void colour_palette(uint32_t c0, uint32_t c1, bool four_colours, uint32_t opaque, uint32_t (&colour)[4]) {
    const uint32_t r0 = EXPAND5[c0 >> 11], g0 = EXPAND6[(c0 >> 5) & 63], b0 = EXPAND5[c0 & 31];
    const uint32_t r1 = EXPAND5[c1 >> 11], g1 = EXPAND6[(c1 >> 5) & 63], b1 = EXPAND5[c1 & 31];
    colour[0] = rgba(r0, g0, b0, 0) | opaque;
    colour[1] = rgba(r1, g1, b1, 0) | opaque;
    if (four_colours) {
        colour[2] = rgba((2 * r0 + r1) / 3, (2 * g0 + g1) / 3, (2 * b0 + b1) / 3, 0) | opaque;
        colour[3] = rgba((r0 + 2 * r1) / 3, (g0 + 2 * g1) / 3, (b0 + 2 * b1) / 3, 0) | opaque;
    } else {
        colour[2] = rgba((r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2, 0) | opaque;
        colour[3] = 0;
    }
}

// Alpha values in the top byte: a0 > a1 gives six values between them in
// sevenths; otherwise four in fifths, then 0 and 255.
inline void alpha_palette(uint32_t a0, uint32_t a1, uint32_t (&alpha)[8]) {
    const uint32_t eight = 0u - uint32_t(a0 > a1);  // all ones in eight-value mode
    const uint32_t reciprocal = FIFTH_AT_BIT2 - ((FIFTH_AT_BIT2 - SEVENTH_AT_BIT2) & eight);
    alpha[0] = a0 << 24;
    alpha[1] = a1 << 24;
    // Entry k + 1 is ((steps - k) * a0 + k * a1) / steps, the sum grown by
    // a1 - a0 per entry (modulo 2^32, so it never goes negative on the way).
    uint32_t sum = (5 + (2 & eight)) * a0;
    for (uint32_t k = 1; k <= 6; ++k) {
        sum += a1 - a0;
        alpha[k + 1] = divide_alpha_sum(sum, reciprocal) << 24;
    }
    alpha[6] &= eight;
    alpha[7] = (alpha[7] & eight) | (255u << 24 & ~eight);
}

inline void store_pixel_row(uint8_t* destination, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3) {
    const uint32_t pixels[4] = {p0, p1, p2, p3};
    std::memcpy(destination, pixels, sizeof pixels);
}

// Each decoder writes the 16 pixels of one block, pixel row y at destination +
// y * stride, and nothing else. Pixel k of a block has its 2-bit colour index
// at bits 2k of the index word; its row is k / 4, its column k % 4.
inline void decode_dxt1_block(const uint8_t* block, uint8_t* destination, size_t stride) {
    const uint32_t c0 = load_u16(block);
    const uint32_t c1 = load_u16(block + 2);
    uint32_t indices = load_u32(block + 4);
    // The raw words choose the mode; in three-colour mode index 3 is transparent black.
    uint32_t colour[4];
    colour_palette(c0, c1, c0 > c1, 255u << 24, colour);
    for (int y = 0; y < 4; ++y, indices >>= 8, destination += stride)
        store_pixel_row(destination, colour[indices & 3], colour[(indices >> 2) & 3], colour[(indices >> 4) & 3],
                        colour[(indices >> 6) & 3]);
}

// 4-bit alpha per pixel, pixel k in bits 4k of the first eight bytes.
inline void decode_dxt3_block(const uint8_t* block, uint8_t* destination, size_t stride) {
    uint32_t colour[4];
    colour_palette(load_u16(block + 8), load_u16(block + 10), true, 0, colour);
    uint64_t alpha = load_u64(block);
    uint32_t indices = load_u32(block + 12);
    constexpr uint32_t ALPHA_BYTE = uint32_t(expand_to_byte<4>(1)) << 24;
    for (int y = 0; y < 4; ++y, indices >>= 8, alpha >>= 16, destination += stride) {
        const auto a = [alpha](int x) { return uint32_t((alpha >> (4 * x)) & 15) * ALPHA_BYTE; };
        store_pixel_row(destination, colour[indices & 3] | a(0), colour[(indices >> 2) & 3] | a(1),
                        colour[(indices >> 4) & 3] | a(2), colour[(indices >> 6) & 3] | a(3));
    }
}

// Two alpha endpoints, then a 3-bit alpha index per pixel in bytes 2 to 7.
inline void decode_dxt5_block(const uint8_t* block, uint8_t* destination, size_t stride) {
    uint32_t colour[4];
    colour_palette(load_u16(block + 8), load_u16(block + 10), true, 0, colour);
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

template <BlockDecoder decode, PixelLayout Layout>
void decode_block_row(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride) {
    constexpr size_t block_bytes = pixel_layout_info(Layout).file_bytes;
    for (size_t j = 0; j < count; ++j) decode(blocks + j * block_bytes, destination + j * 16, stride);
}

}  // namespace

void decode_dxt1_row_scalar(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride) {
    decode_block_row<decode_dxt1_block, PixelLayout::DXT1>(blocks, count, destination, stride);
}
void decode_dxt3_row_scalar(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride) {
    decode_block_row<decode_dxt3_block, PixelLayout::DXT3>(blocks, count, destination, stride);
}
void decode_dxt5_row_scalar(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride) {
    decode_block_row<decode_dxt5_block, PixelLayout::DXT5>(blocks, count, destination, stride);
}
