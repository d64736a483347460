// Every block decoder of every instruction-set path this processor runs,
// against the block rules computed here from scratch: every colour endpoint
// against sampled partners in both orders, every pair of alpha endpoints,
// millions of seeded random blocks, and rows of blocks at odd addresses.
#include "loader/kernel_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "tests/kernels/accelerated_layouts.h"
#include "tests/kernels/dxt_rules.h"
#include "tests/kernels/kernel_paths.h"
#include "tests/kernels/module_kernels.h"
#include "tools/host/seeded_random.h"

namespace {

using namespace dxt_rules;

struct Variant {
    const char* name;
    size_t block_bytes;
    size_t colour_offset;  // the colour part ends the block
    Pixels (*reference)(const uint8_t*);
    KernelSlot<BlockRowDecoder> decoder;
};

// One variant per decoder of the accelerated block layouts (DXT2 and DXT4
// share theirs with DXT3 and DXT5): block sizes from the file-format kit's layout table,
// the decoder from the module's.
const std::vector<Variant>& variants() {
    static const std::vector<Variant> all = [] {
        std::vector<Variant> found;
        for (const AcceleratedBlockLayout& row : ACCELERATED_BLOCK_LAYOUTS) {
            const FileLayout& layout = accelerated_file_layout(row.layout);
            const LayoutReader* reader = module_reader(layout);
            if (reader == nullptr || reader->shape != LayoutShape::blocks) {
                ADD_FAILURE() << row.layout << ": the module reads it with no block decoder";
                continue;
            }
            const KernelSlot<BlockRowDecoder> decoder = reader->blocks.decoder;
            if (std::any_of(found.begin(), found.end(), [&](const Variant& v) { return v.decoder == decoder; }))
                continue;
            found.push_back({row.layout, layout.file_bytes, layout.file_bytes - 8, row.rule, decoder});
        }
        return found;
    }();
    return all;
}

const Variant& variant_decoded_by(KernelSlot<BlockRowDecoder> decoder) {
    for (const Variant& variant : variants())
        if (variant.decoder == decoder) return variant;
    ADD_FAILURE() << "no accelerated block layout has this decoder";
    return variants().front();
}

// The decoders of every runnable path that differ (SSSE3 reuses SSE2's).
std::vector<std::pair<SimdLevel, BlockRowDecoder>> decoders(const Variant& variant) {
    return distinct_kernels<BlockRowDecoder>(variant.decoder);
}

// Decodes `blocks` in block rows of up to 4096 with each path's decoder and
// compares the images with the rules, naming the first block that differs.
void expect_rules(const Variant& variant, const std::vector<uint8_t>& all_blocks) {
    constexpr size_t ROW_BLOCKS = 4096;
    const size_t total = all_blocks.size() / variant.block_bytes;
    std::vector<uint8_t> expected(4 * ROW_BLOCKS * 16), image(expected.size());
    const auto paths = decoders(variant);
    for (size_t first = 0; first < total; first += ROW_BLOCKS) {
        const size_t count = std::min(ROW_BLOCKS, total - first);
        const uint8_t* blocks = all_blocks.data() + first * variant.block_bytes;
        const size_t stride = count * 16;
        for (size_t j = 0; j < count; ++j) {
            const Pixels pixels = variant.reference(blocks + j * variant.block_bytes);
            for (size_t y = 0; y < 4; ++y) std::memcpy(&expected[y * stride + j * 16], pixels[y * 4].data(), 16);
        }
        for (const auto& [level, decode] : paths) {
            decode(blocks, count, image.data(), stride);
            if (std::memcmp(image.data(), expected.data(), 4 * stride) == 0) continue;
            const size_t at = size_t(std::mismatch(image.begin(), image.end(), expected.begin()).first - image.begin());
            const uint8_t* block = blocks + at % stride / 16 * variant.block_bytes;
            ADD_FAILURE() << level_name(level) << " " << variant.name << " block " << first + at % stride / 16 << " ("
                          << std::hex << le(block, 8) << " " << (variant.block_bytes == 16 ? le(block + 8, 8) : 0)
                          << std::dec << ") pixel row " << at / stride << " byte " << at % 16 << ": got "
                          << int(image[at]) << ", the rules give " << int(expected[at]);
            return;
        }
    }
}

void put(std::vector<uint8_t>& bytes, size_t at, uint64_t v, int count) {
    for (int i = 0; i < count; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Index words that put every index in every column of a block row.
constexpr uint32_t COLOUR_PATTERNS[] = {0xe4e4e4e4u, 0x1b4eb1e4u};

// Every endpoint c0 against itself and 31 seeded partners, in both orders
// (so in both DXT1 modes), with the index patterns in turn: 4 million pairs
// rather than all 2^32, yet every pair of field values of each channel
// (32 x 32 red, 64 x 64 green, 32 x 32 blue) in both modes, which the test
// checks, since the palettes are computed channel by channel. Under a
// sanitizer, three partners still cover every such pair.
TEST(DxtKernels, EveryColourEndpointInBothOrders) {
    constexpr int PARTNERS = 32 / SWEEP_SHARE;
    for (const Variant& variant : variants()) {
        std::vector<uint8_t> blocks(size_t(65536) * PARTNERS * 2 * variant.block_bytes, 0);
        std::vector<bool> seen(2 * 3 * 64 * 64);  // mode, channel, first, second
        uint64_t state = 13;
        size_t n = 0;
        for (uint32_t c0 = 0; c0 < 65536; ++c0)
            for (int p = 0; p < PARTNERS; ++p) {
                const uint32_t partner = p == 0 ? c0 : uint32_t(next_random(state) & 0xffff);
                for (const auto& [first, second] : {std::pair{c0, partner}, std::pair{partner, c0}}) {
                    uint8_t* colour = blocks.data() + n * variant.block_bytes + variant.colour_offset;
                    const uint32_t words = first | second << 16;
                    std::memcpy(colour, &words, 4);
                    std::memcpy(colour + 4, &COLOUR_PATTERNS[n % 2], 4);
                    const size_t mode = variant.colour_offset == 0 && first <= second;
                    const uint32_t fields[3][2] = {{first >> 11, second >> 11},
                                                   {(first >> 5) & 63, (second >> 5) & 63},
                                                   {first & 31, second & 31}};
                    for (size_t ch = 0; ch < 3; ++ch)
                        seen[((mode * 3 + ch) * 64 + fields[ch][0]) * 64 + fields[ch][1]] = true;
                    ++n;
                }
            }
        const size_t modes = variant.colour_offset == 0 ? 2 : 1;
        for (size_t mode = 0; mode < modes; ++mode)
            for (size_t ch = 0; ch < 3; ++ch) {
                const uint32_t top = ch == 1 ? 64 : 32;
                for (uint32_t a = 0; a < top; ++a)
                    for (uint32_t b = 0; b < top; ++b)
                        // Red holds the top bits: c0 > c1 needs red0 >= red1, c0 <= c1 red0 <= red1.
                        if (!(modes == 2 && ch == 0 && (mode == 0 ? a < b : a > b))) {
                            ASSERT_TRUE(seen[((mode * 3 + ch) * 64 + a) * 64 + b])
                                << variant.name << " mode " << mode << " channel " << ch << " " << a << "," << b;
                        }
            }
        expect_rules(variant, blocks);
    }
}

// Every (alpha0, alpha1): both modes of the DXT5 alpha palette, every entry
// twice per block; and every 4-bit DXT3 alpha in every pixel position.
TEST(DxtKernels, EveryAlphaEndpointPair) {
    const Variant& dxt5 = variant_decoded_by(DXT5_BLOCKS.decoder);
    std::vector<uint8_t> blocks(size_t(65536) * 16, 0);
    uint64_t field = 0;
    for (uint64_t k = 0; k < 16; ++k) field |= ((k * 5 + k / 8) & 7) << (3 * k);
    for (uint32_t pair = 0; pair < 65536; ++pair) {
        uint8_t* block = blocks.data() + size_t(pair) * 16;
        block[0] = uint8_t(pair & 255);
        block[1] = uint8_t(pair >> 8);
        put(blocks, size_t(pair) * 16 + 2, field ^ (pair % 3 == 0 ? 0 : 0x924924924924u * (pair % 3)), 6);
        put(blocks, size_t(pair) * 16 + 8, 0xe4e4e4e4f81f07e0u + pair, 8);
    }
    expect_rules(dxt5, blocks);

    const Variant& dxt3 = variant_decoded_by(DXT3_BLOCKS.decoder);
    std::vector<uint8_t> nibbles(16 * 16, 0);
    for (uint64_t shift = 0; shift < 16; ++shift) {
        uint64_t word = 0;
        for (uint64_t k = 0; k < 16; ++k) word |= ((k + shift) & 15) << (4 * k);
        put(nibbles, shift * 16, word, 8);
        put(nibbles, shift * 16 + 8, 0x1b4eb1e40000ffffu, 8);
    }
    expect_rules(dxt3, nibbles);
}

TEST(DxtKernels, SeededRandomBlocks) {
    constexpr size_t BLOCKS = (size_t(1) << 20) / SWEEP_SHARE;  // per variant
    for (const Variant& variant : variants()) {
        uint64_t state = 20261218;
        std::vector<uint8_t> blocks(BLOCKS * variant.block_bytes);
        for (size_t at = 0; at < blocks.size(); at += 8) put(blocks, at, next_random(state), 8);
        expect_rules(variant, blocks);
    }
}

// Rows of 1 to 9 blocks at odd addresses with odd strides: every block row
// lands where it should and not one byte around the 4 x 16 x count area
// changes.
TEST(DxtKernels, WritesOnlyItsBlocksAtOddAddresses) {
    uint64_t state = 7;
    for (const Variant& variant : variants())
        for (SimdLevel level : runnable_levels())
            for (size_t count = 1; count <= 9; ++count) {
                std::vector<uint8_t> blocks(count * variant.block_bytes + 1);
                for (uint8_t& b : blocks) b = uint8_t(next_random(state));
                const uint8_t* source = blocks.data() + 1;  // odd source address
                const size_t stride = count * 16 + 5;
                std::vector<uint8_t> area(4 * stride + 64, 0xa5);
                uint8_t* destination = area.data() + 33;
                kernel_for(level, variant.decoder)(source, count, destination, stride);
                for (size_t at = 0; at < area.size(); ++at) {
                    const ptrdiff_t offset = ptrdiff_t(at) - 33;
                    const bool inside =
                        offset >= 0 && size_t(offset) / stride < 4 && size_t(offset) % stride < count * 16;
                    if (!inside) {
                        ASSERT_EQ(area[at], 0xa5) << level_name(level) << " " << variant.name << " count " << count
                                                  << " wrote byte " << offset;
                        continue;
                    }
                    const size_t y = size_t(offset) / stride, x = size_t(offset) % stride;
                    const Pixels expected = variant.reference(source + x / 16 * variant.block_bytes);
                    ASSERT_EQ(area[at], expected[y * 4 + x % 16 / 4][x % 4])
                        << level_name(level) << " " << variant.name << " count " << count << " byte " << offset;
                }
            }
}

}  // namespace
