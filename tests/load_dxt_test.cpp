// Block-compressed files (DXT1 to DXT5) through the loader entry: single
// blocks with known palettes, images of awkward sizes, and the failures.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/dds_builder.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

namespace {

using Pixel = std::array<uint8_t, 4>;
using Block = std::vector<uint8_t>;

// The fourth character of the code decides: '1' means 8 bytes a block, any other digit 16. The
// array reference takes a literal of exactly four characters, so index 3 is that digit.
size_t block_bytes(const char (&fourcc)[5]) { return fourcc[3] == '1' ? 8 : 16; }

std::string dxt_file(uint32_t fourcc, uint32_t width, uint32_t height, const std::vector<uint8_t>& data) {
    DdsBuilder file = DdsBuilder::with_fourcc(width, height, fourcc);
    // Sizing to exactly 128 + data.size() puts the blocks right behind the 128-byte header and
    // ends the file with their last byte, so a test controls where the loader runs out of data.
    file.bytes.resize(128 + data.size());  // resize, not insert: GCC 12 warns wrongly on the latter
    std::copy(data.begin(), data.end(), file.bytes.begin() + 128);
    return file.write("dxt.dds");
}
std::string dxt_file(const char (&fourcc)[5], uint32_t width, uint32_t height, const std::vector<uint8_t>& data) {
    return dxt_file(DdsBuilder::fourcc(fourcc), width, height, data);
}

// 2-bit colour index i_k for pixel k, packed as the index word stores them.
uint32_t colour_indices(const std::array<uint32_t, 16>& index) {
    uint32_t word = 0;
    // Each index must be 0 to 3, since a larger one would spill into the next pixel's bits. The
    // cycle 0, 1, 2, 3 packs to 0xE4 per row of four pixels, hence 0xE4E4E4E4 for the block.
    for (int k = 0; k < 16; ++k) word |= index[size_t(k)] << (2 * k);
    return word;
}
std::array<uint32_t, 16> cycle_of_four() {
    std::array<uint32_t, 16> index{};
    for (uint32_t k = 0; k < 16; ++k) index[k] = k % 4;
    return index;
}

// Two 16-bit endpoints and the 32-bit index word fill the 8 bytes. Endpoint order matters to
// callers: in DXT1 it selects the four-colour or the three-colour palette.
Block dxt1_block(uint16_t c0, uint16_t c1, uint32_t indices) {
    Block b(8);
    file_format::le_write(b, 0, c0);
    file_format::le_write(b, 2, c1);
    file_format::le_write(b, 4, indices);
    return b;
}
// DXT3: explicit 4-bit alpha word, then a DXT1-style colour part.
Block dxt3_block(uint64_t alpha_word, uint16_t c0, uint16_t c1, uint32_t indices) {
    // The alpha word takes bytes 0 to 7 with pixel k in nibble k, lowest first; the colour part
    // starts at byte 8.
    Block b(16);
    file_format::le_write(b, 0, alpha_word);
    Block colour = dxt1_block(c0, c1, indices);
    std::copy(colour.begin(), colour.end(), b.begin() + 8);
    return b;
}
// DXT5: two alpha endpoints, 3-bit alpha indices for pixel k at bits 3k.
Block dxt5_block(uint8_t a0, uint8_t a1, const std::array<uint32_t, 16>& alpha_index, uint16_t c0, uint16_t c1,
                 uint32_t indices) {
    uint64_t field = 0;
    for (int k = 0; k < 16; ++k) field |= uint64_t(alpha_index[size_t(k)]) << (3 * k);
    // Borrows the DXT3 layout for the colour half; the zero alpha word is only filler that the
    // writes below replace completely.
    Block b = dxt3_block(0, c0, c1, indices);
    b[0] = a0;
    b[1] = a1;
    // The 48 bits go out as 16 and then 32, so the field continues across the seam: pixel 5 has
    // bits 15 to 17, one in the first write and two in the second.
    file_format::le_write(b, 2, uint16_t(field));  // 48 bits of indices
    file_format::le_write(b, 4, uint32_t(field >> 16));
    return b;
}
std::array<uint32_t, 16> cycle_of_eight() {
    std::array<uint32_t, 16> index{};
    for (uint32_t k = 0; k < 16; ++k) index[k] = k % 8;
    return index;
}

// 16 pixels from a list of 4 (or 8) repeated in pixel order.
std::vector<Pixel> repeating(const std::vector<Pixel>& cycle) {
    // The cycle must not be empty, as its size is the divisor. One entry paints the whole block;
    // four entries make all rows alike.
    std::vector<Pixel> pixels;
    for (size_t k = 0; k < 16; ++k) pixels.push_back(cycle[k % cycle.size()]);
    return pixels;
}
// Works on its own copy and replaces only the alpha byte, so one colour list can serve several
// cases. A cycle of 16 values gives each pixel its own alpha.
std::vector<Pixel> with_alpha(std::vector<Pixel> pixels, const std::vector<uint8_t>& alpha_cycle) {
    for (size_t k = 0; k < pixels.size(); ++k) pixels[k][3] = alpha_cycle[k % alpha_cycle.size()];
    return pixels;
}

struct BlockCase {
    const char* name;
    uint32_t fourcc;
    Block block;
    std::vector<Pixel> expected;  // pixels 0..15, row by row
};

std::vector<BlockCase> block_cases() {
    const uint32_t cycle4 = colour_indices(cycle_of_four());
    // Entries 2 and 3 lie one and two thirds of the way from c0 to c1: for red, (2 * 255 + 0) / 3
    // = 170 and (255 + 2 * 0) / 3 = 85. Swapping the endpoints swaps both pairs, as in the next
    // list.
    const std::vector<Pixel> red_blue_four = {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}};
    const std::vector<Pixel> blue_red_four = {{0, 0, 255, 255}, {255, 0, 0, 255}, {85, 0, 170, 255}, {170, 0, 85, 255}};
    const uint64_t opaque_nibbles = ~uint64_t(0);
    std::vector<uint8_t> nibble_alpha;
    // A nibble n widens to 17 * n, so 0 stays 0, 10 becomes 170 and 15 becomes 255.
    for (int k = 0; k < 16; ++k) nibble_alpha.push_back(uint8_t(17 * k));
    // DXT1 has four colours only when c0 is above c1; otherwise, equality included, entry 2 is the
    // midpoint (255 / 2 = 127) and entry 3 transparent black. DXT3 and DXT5 keep four colours in
    // either order. DXT5 alpha follows the same pattern: a0 above a1 gives six steps in sevenths
    // (6 * 255 / 7 = 218), otherwise four in fifths (255 / 5 = 51) followed by 0 and 255. All
    // divisions truncate.
    return {
        {"dxt1_c0_above_c1_four_colours", DdsBuilder::fourcc("DXT1"), dxt1_block(0xF800, 0x001F, cycle4),
         repeating(red_blue_four)},
        {"dxt1_c0_below_c1_three_colours", DdsBuilder::fourcc("DXT1"), dxt1_block(0x001F, 0xF800, cycle4),
         repeating({{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}})},
        // 0x1234: red 2, green 17, blue 20.
        {"dxt1_equal_endpoints_three_colours", DdsBuilder::fourcc("DXT1"), dxt1_block(0x1234, 0x1234, cycle4),
         repeating({{16, 68, 164, 255}, {16, 68, 164, 255}, {16, 68, 164, 255}, {0, 0, 0, 0}})},
        // Red 30, green 62, blue 30 truncate to 246, 250, 246 (bit replication would give 247, 251, 247).
        {"dxt1_truncating_expansion", DdsBuilder::fourcc("DXT1"), dxt1_block(0xF7DE, 0x0000, 0),
         repeating({{246, 250, 246, 255}})},
        {"dxt1_white_black", DdsBuilder::fourcc("DXT1"), dxt1_block(0xFFFF, 0x0000, cycle4),
         repeating({{255, 255, 255, 255}, {0, 0, 0, 255}, {170, 170, 170, 255}, {85, 85, 85, 255}})},
        {"dxt1_expansion_5bit_4_6bit_16", DdsBuilder::fourcc("DXT1"), dxt1_block(uint16_t(4 << 11 | 16 << 5 | 4), 0, 0),
         repeating({{32, 64, 32, 255}})},
        {"dxt3_swapped_endpoints_stay_four_colours", DdsBuilder::fourcc("DXT3"),
         dxt3_block(opaque_nibbles, 0x001F, 0xF800, cycle4), repeating(blue_red_four)},
        {"dxt3_alpha_nibbles", DdsBuilder::fourcc("DXT3"), dxt3_block(0xFEDCBA9876543210, 0xF800, 0x001F, cycle4),
         with_alpha(repeating(red_blue_four), nibble_alpha)},
        {"dxt5_swapped_endpoints_stay_four_colours", DdsBuilder::fourcc("DXT5"),
         dxt5_block(255, 255, {}, 0x001F, 0xF800, cycle4), repeating(blue_red_four)},
        {"dxt5_eight_alpha_values", DdsBuilder::fourcc("DXT5"),
         dxt5_block(255, 0, cycle_of_eight(), 0xF800, 0x001F, cycle4),
         with_alpha(repeating(red_blue_four), {255, 0, 218, 182, 145, 109, 72, 36})},
        {"dxt5_six_alpha_values", DdsBuilder::fourcc("DXT5"),
         dxt5_block(0, 255, cycle_of_eight(), 0xF800, 0x001F, cycle4),
         with_alpha(repeating(red_blue_four), {0, 255, 51, 102, 153, 204, 0, 255})},
        {"dxt5_equal_alpha_endpoints_six_values", DdsBuilder::fourcc("DXT5"),
         dxt5_block(100, 100, cycle_of_eight(), 0xF800, 0x001F, cycle4),
         with_alpha(repeating(red_blue_four), {100, 100, 100, 100, 100, 100, 0, 255})},
    };
}

// GoogleTest finds this by argument lookup, so it must stay in the type's namespace; without it a
// failing case would be printed as raw bytes.
void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

class DxtBlock : public ::testing::TestWithParam<BlockCase> {};

TEST_P(DxtBlock, DecodesToItsPalette) {
    const BlockCase& c = GetParam();
    const LoadRecord r = load_with(test_module(), dxt_file(c.fourcc, 4, 4, c.block));
    ASSERT_EQ(r.status, STATUS_OK);
    ASSERT_EQ(r.kind, KIND_RGBA8);
    // Must stop the test here, because the loop below indexes four rows.
    ASSERT_EQ(r.rows.size(), 4u);
    for (size_t k = 0; k < 16; ++k) {
        // Pixel 6, for example, is row 1, byte offset 8.
        const uint8_t* p = r.row(uint32_t(k / 4)) + 4 * (k % 4);
        EXPECT_EQ((Pixel{p[0], p[1], p[2], p[3]}), c.expected[k]) << "pixel " << k;
    }
}

// The case name becomes part of the test name, so names must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Examples, DxtBlock, ::testing::ValuesIn(block_cases()),
                         [](const auto& test) { return std::string(test.param.name); });

// Images whose every block says where it is: its colour is a function of the
// block's position, and (DXT3, DXT5) its alpha of the pixel's place in the
// block; DXT1 marks the block's diagonal transparent instead.
uint16_t block_colour(uint32_t bx, uint32_t by) { return uint16_t(bx * 2477u + by * 40503u + 1u); }
// Multiplying before the truncating division maps 31 to 255 and 30 to 246. The argument must
// already be masked to its field width, or the result wraps.
uint8_t expand5(uint32_t v) { return uint8_t(v * 255 / 31); }
uint8_t expand6(uint32_t v) { return uint8_t(v * 255 / 63); }
// The alpha palette for endpoints 255 and 0, in index order; it has to match the endpoints
// positional_blocks writes for DXT5.
constexpr uint8_t EIGHT_VALUES_255_0[8] = {255, 0, 218, 182, 145, 109, 72, 36};

std::vector<uint8_t> positional_blocks(const char (&fourcc)[5], uint32_t blocks_across, uint32_t block_rows) {
    std::array<uint32_t, 16> diagonal{};
    // Pixels 0, 5, 10 and 15 get index 3, which is transparent only in the three-colour palette.
    for (uint32_t k = 0; k < 16; ++k) diagonal[k] = k / 4 == k % 4 ? 3 : 0;
    std::vector<uint8_t> data;
    for (uint32_t by = 0; by < block_rows; ++by)
        for (uint32_t bx = 0; bx < blocks_across; ++bx) {
            const uint16_t c = block_colour(bx, by);
            // Equal endpoints force DXT1 into its three-colour palette. The other formats use
            // index 0 throughout, so only c shows and c - 1 may wrap when c is 0.
            Block b = fourcc[3] == '1'   ? dxt1_block(c, c, colour_indices(diagonal))
                      : fourcc[3] <= '3' ? dxt3_block(0xFEDCBA9876543210, c, uint16_t(c - 1), 0)
                                         : dxt5_block(255, 0, cycle_of_eight(), c, uint16_t(c - 1), 0);
            data.insert(data.end(), b.begin(), b.end());
        }
    return data;
}

// Computes the expected pixel from its position alone, without decoding a block. For x = 5, y = 6
// the block is (1, 1), c is 42981 and k is 9, so DXT3 gives 164, 255, 41 with alpha 153, and DXT5
// the same colour with alpha 0.
Pixel positional_pixel(const char (&fourcc)[5], uint32_t x, uint32_t y) {
    const uint16_t c = block_colour(x / 4, y / 4);
    const uint32_t k = (y % 4) * 4 + x % 4;
    Pixel p{expand5(c >> 11), expand6((c >> 5) & 63), expand5(c & 31), 255};
    if (fourcc[3] == '1') return x % 4 == y % 4 ? Pixel{0, 0, 0, 0} : p;
    p[3] = fourcc[3] <= '3' ? uint8_t(17 * k) : EIGHT_VALUES_255_0[k % 8];
    return p;
}

// Rounds up, so 5 pixels need 2 blocks and 4097 need 1025. Zero still counts as one block, which
// the zero-sized images rely on.
uint32_t blocks_for(uint32_t pixels) { return pixels == 0 ? 1 : (pixels + 3) / 4; }

// A failed ASSERT leaves only this helper, so the caller goes on to the next format.
void expect_positional_image(const LoadRecord& r, const char (&fourcc)[5], uint32_t width, uint32_t height) {
    ASSERT_EQ(r.status, STATUS_OK);
    ASSERT_EQ(r.violation, "");
    ASSERT_EQ(r.kind, KIND_RGBA8);
    ASSERT_EQ(r.width, width);
    ASSERT_EQ(r.height, height);
    std::vector<int32_t> all_rows;
    for (uint32_t y = 0; y < height; ++y) all_rows.push_back(int32_t(y));
    // Demands each row exactly once and in ascending order; for height 0 the list must be empty.
    ASSERT_EQ(r.rows, all_rows);
    int wrong = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = r.row(y) + 4 * size_t(x);
            const Pixel want = positional_pixel(fourcc, x, y);
            // The counter rises only on a mismatch, and just the first five are printed, so a
            // wholly wrong 4097x3 image does not flood the log.
            if (Pixel{p[0], p[1], p[2], p[3]} != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(p[0]) << "," << int(p[1]) << ","
                              << int(p[2]) << "," << int(p[3]);
        }
    EXPECT_EQ(wrong, 0);
}

struct SizeCase {
    uint32_t width, height;
};
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.width << "x" << c.height; }

class DxtImageSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DxtImageSize, DeliversTheCroppedRowsOfEveryVariant) {
    const auto [width, height] = GetParam();
    const auto check = [&](const char(&fourcc)[5]) {
        SCOPED_TRACE(fourcc);
        const std::vector<uint8_t> data = positional_blocks(fourcc, blocks_for(width), blocks_for(height));
        // Checks the test's own data first: 5x5 in DXT1 is 2 * 2 * 8 = 32 bytes.
        EXPECT_EQ(data.size(), blocks_for(width) * blocks_for(height) * block_bytes(fourcc));
        expect_positional_image(load_with(test_module(), dxt_file(fourcc, width, height, data)), fourcc, width, height);
    };
    check("DXT1");
    check("DXT3");
    check("DXT5");
}

// 5x5 crops both directions, 2x2 and 1x1 are smaller than a block, 4097x3 uses one column of its
// last block, and 16x16 needs no cropping. 7x0 must deliver no rows, 0x6 six empty ones.
INSTANTIATE_TEST_SUITE_P(Sizes, DxtImageSize,
                         ::testing::Values(SizeCase{5, 5}, SizeCase{2, 2}, SizeCase{1, 1}, SizeCase{4097, 3},
                                           SizeCase{16, 16}, SizeCase{7, 0}, SizeCase{0, 6}),
                         [](const auto& test) {
                             return std::to_string(test.param.width) + "x" + std::to_string(test.param.height);
                         });

TEST(DxtImage, FiveByFiveDxt1IsTwoByTwoBlocksOf32Bytes) {
    const std::vector<uint8_t> data = positional_blocks("DXT1", 2, 2);
    ASSERT_EQ(data.size(), 32u);
    const LoadRecord r = load_with(test_module(), dxt_file("DXT1", 5, 5, data));
    EXPECT_EQ(r.status, STATUS_OK);
    EXPECT_EQ(r.rows, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    // Five pixels of 4 bytes, not the 32 bytes that two whole blocks span.
    EXPECT_EQ(r.row_bytes(), 20u);
}

TEST(DxtImage, HeightZeroStillReadsOneBlockRow) {
    const std::vector<uint8_t> one_row = positional_blocks("DXT5", 2, 1);
    const LoadRecord full = load_with(test_module(), dxt_file("DXT5", 8, 0, one_row));
    EXPECT_EQ(full.status, STATUS_OK);
    EXPECT_TRUE(full.rows.empty());
    EXPECT_EQ(full.count(HostCall::finish), 1);

    // The same size with nothing after the header must end in a read error, which shows that the
    // block row is really read although no row is delivered.
    const LoadRecord empty =
        load_with(test_module(), DdsBuilder::with_fourcc(8, 0, DdsBuilder::fourcc("DXT5")).write());
    EXPECT_EQ(empty.status, STATUS_READ_ERROR);
    EXPECT_EQ(empty.violation, "");
}

TEST(DxtImage, PremultipliedVariantsDecodeAsStored) {
    // Random blocks: whatever their alpha, colours are never divided by it.
    std::vector<uint8_t> data(16 * 3 * 16);
    uint32_t state = 12345;
    // The fixed seed repeats the same bytes on every run; the top byte is taken because the low
    // bits of such a generator have short periods.
    for (uint8_t& byte : data) byte = uint8_t((state = state * 1103515245u + 12345u) >> 24);
    // 13x11 needs 4 * 3 blocks, 192 bytes, so the data is long enough for all four formats.
    const auto load = [&](const char(&fourcc)[5]) { return load_with(test_module(), dxt_file(fourcc, 13, 11, data)); };
    const LoadRecord dxt2 = load("DXT2"), dxt3 = load("DXT3"), dxt4 = load("DXT4"), dxt5 = load("DXT5");
    for (const LoadRecord* r : {&dxt2, &dxt3, &dxt4, &dxt5}) {
        EXPECT_EQ(r->status, STATUS_OK);
        EXPECT_EQ(r->rows.size(), 11u);
    }
    EXPECT_EQ(dxt2.pixels, dxt3.pixels);
    EXPECT_EQ(dxt4.pixels, dxt5.pixels);
    // Guards the two equalities above: they would also hold if the decoder treated all four
    // formats alike.
    EXPECT_NE(dxt3.pixels, dxt5.pixels);
}

TEST(DxtImage, EventsFollowTheSinkOrder) {
    const LoadRecord r = load_with(test_module(), dxt_file("DXT1", 3, 2, positional_blocks("DXT1", 1, 1)));
    ASSERT_EQ(r.violation, "");
    // One create, one size, two rows, one finish and one release; the count must hold before the
    // events are indexed.
    ASSERT_EQ(r.events.size(), 6u);
    EXPECT_EQ(r.events[0].call, HostCall::create_sink);
    EXPECT_EQ(r.events[0].first, KIND_RGBA8);
    EXPECT_EQ(r.events[1].call, HostCall::set_size);
    EXPECT_EQ(r.events[1].first, 3);
    EXPECT_EQ(r.events[1].second, 2);
    EXPECT_EQ(r.events[2].call, HostCall::put_row);
    EXPECT_EQ(r.events[3].call, HostCall::put_row);
    EXPECT_EQ(r.events[4].call, HostCall::finish);
    EXPECT_EQ(r.events[4].first, STATUS_OK);
    EXPECT_EQ(r.events[5].call, HostCall::release_sink);
}

TEST(DxtFailure, UnrepresentableWorkingBufferFailsBeforeAnySink) {
    // 0x7fffffff pixels make 2^29 blocks, 8 GiB for one block row. With 0xffffffff, adding 3 in 32
    // bits wraps to 2, so careless rounding would arrive at zero blocks. The file holds a single
    // block, yet the status must be the failure and not a read error.
    for (const uint32_t width : {0xffffffffu, 0x7fffffffu}) {
        const LoadRecord r = load_with(test_module(), dxt_file("DXT5", width, 4, positional_blocks("DXT5", 1, 1)));
        EXPECT_EQ(r.status, STATUS_FAILED) << width;
        EXPECT_TRUE(r.events.empty()) << width;
    }
}

}  // namespace
