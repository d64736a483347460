// Every uncompressed layout, loaded through the module: the kind asked of the
// host and every byte of every host row, for a 3 x 2 image (a width that is
// not a multiple of four). Expected rows are written out from the conversion
// rules: channels widened by x * 255 / (2^n - 1) rounded down, unsigned
// channels divided in double precision, halves decoded exactly.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/dds_builder.h"
#include "tests/support/layout_coverage.h"
#include "tests/support/pixel_bytes.h"
#include "tests/support/sample_files.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

using namespace file_format;

namespace {

// Both sizes are baked into every table entry below: six pixels make 24 file bytes at 32 bits, 18
// at 24 and 6 at 8. Changing either constant means rewriting the file and host bytes of every
// case.
constexpr uint32_t WIDTH = 3, HEIGHT = 2;

// The header signature and the host kind come from the file-format kit's layout table.
struct LayoutCase {
    // The key for the layout table. Header, fourcc and host kind are all looked up through it, so
    // a case can't disagree with the table about them.
    const char* layout;
    Bytes file;  // six pixels, rows top first
    Bytes host;  // the six host pixels

    const FileLayout& row() const { return file_format::layout_named(layout); }
};

// Counts from 1, so each byte names its own place and a swap can be read straight from the
// expected row: file bytes 1, 2, 3, 4 come out as 3, 2, 1, 4 when red and blue change places.
// Values stay distinct up to 255 bytes; the cases use at most 24.
Bytes iota(size_t count) {
    Bytes out(count);
    for (size_t i = 0; i < count; ++i) out[i] = uint8_t(i + 1);
    return out;
}

// Six 10:10:10:2 words: the corner cases of the red/blue swap and the four alpha steps.
const uint32_t WORDS_1010102[6] = {
    0xc00003ff, 0x3ff00000, 0x000ffc00, 0x40000000, 0x80000000 | 512u << 20 | 1u << 10 | 100u, 0x00000001};

// Expected host floats for the six words, four per word. The flag only chooses which outer field
// becomes red; green and alpha stay put. 0xc00003ff has low 1023, high 0, green 0 and alpha 3, so
// it gives {0, 0, 1, 1} with the flag set and {1, 0, 0, 1} without.
Bytes floats_1010102(bool red_in_high_bits) {
    Bytes out;
    for (uint32_t w : WORDS_1010102) {
        const uint32_t low = w & 1023, high = (w >> 20) & 1023;
        // The second argument is the largest value of the field: 1023 for ten bits, but 3 for the
        // two alpha bits, whose steps are 0, 1/3, 2/3 and 1.
        const Bytes pixel = float_bytes({unorm(red_in_high_bits ? high : low, 1023), unorm((w >> 10) & 1023, 1023),
                                         unorm(red_in_high_bits ? low : high, 1023), unorm(w >> 30, 3)});
        out.insert(out.end(), pixel.begin(), pixel.end());
    }
    return out;
}

// A NaN with a payload bit set. NaN never compares equal as a float, so expected pixels are held
// as bytes, which also shows a lost payload.
const float NAN_BITS = bits_to_float(0x7fc00001);
const float NEG_INF = bits_to_float(0xff800000);

// Narrow integer channels are worked out by hand. R5G6B5 word 0x8410 has fields 16, 32, 16: 16 *
// 255 / 31 = 131.6 gives 131 and 32 * 255 / 63 = 129.5 gives 129. X layouts drop their fourth
// channel, so the host pixel has three values, and two-channel layouts get a zero as the third.
std::vector<LayoutCase> layout_cases() {
    // Used by the L16 case: both ends of the range, the smallest step, the two values on either
    // side of the middle and one ordinary value.
    const uint16_t u16s[6] = {0, 0xffff, 1, 0x8000, 0x7fff, 12345};
    // clang-format off
    return {
        {"A8R8G8B8", iota(24), {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16, 19, 18, 17, 20, 23, 22, 21, 24}},
        {"X8R8G8B8", iota(24), {3, 2, 1, 7, 6, 5, 11, 10, 9, 15, 14, 13, 19, 18, 17, 23, 22, 21}},
        {"A8B8G8R8", iota(24), iota(24)},
        {"X8B8G8R8", iota(24), {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, 17, 18, 19, 21, 22, 23}},
        {"G16R16", u16_bytes({0xffff, 0, 0, 0xffff, 1, 2, 0x8000, 0x4000, 65534, 3, 12345, 54321}),
         float_bytes({1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, unorm(1, 65535), unorm(2, 65535), 0.0f,
                      unorm(0x8000, 65535), unorm(0x4000, 65535), 0.0f, unorm(65534, 65535), unorm(3, 65535), 0.0f,
                      unorm(12345, 65535), unorm(54321, 65535), 0.0f})},
        {"A2B10G10R10",
         u32_bytes({WORDS_1010102[0], WORDS_1010102[1], WORDS_1010102[2], WORDS_1010102[3], WORDS_1010102[4],
                    WORDS_1010102[5]}),
         floats_1010102(true)},
        {"A2R10G10B10",
         u32_bytes({WORDS_1010102[0], WORDS_1010102[1], WORDS_1010102[2], WORDS_1010102[3], WORDS_1010102[4],
                    WORDS_1010102[5]}),
         floats_1010102(false)},
        {"R8G8B8", iota(18), {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16}},
        {"B8G8R8", iota(18), iota(18)},
        {"R5G6B5", u16_bytes({0xffff, 0x0000, 0x1800, 0x02a0, 0x001f, 0x8410}),
         {255, 255, 255, 0, 0, 0, 24, 0, 0, 0, 85, 0, 0, 0, 255, 131, 129, 131}},
        {"A1R5G5B5", u16_bytes({0x8000, 0x7fff, 0x0c63, 0xfc00, 0x83e0, 0x001f}),
         {0, 0, 0, 255, 255, 255, 255, 0, 24, 24, 24, 0, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 0}},
        {"X1R5G5B5", u16_bytes({0x8000, 0x7fff, 0x0c63, 0xfc00, 0x83e0, 0x001f}),
         {0, 0, 0, 255, 255, 255, 24, 24, 24, 255, 0, 0, 0, 255, 0, 0, 0, 255}},
        {"A4R4G4B4", u16_bytes({0x1234, 0xffff, 0x0000, 0xf000, 0x0f00, 0x0a5c}),
         {34, 51, 68, 17, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 170, 85, 204, 0}},
        {"X4R4G4B4", u16_bytes({0x1234, 0xffff, 0x0000, 0xf000, 0x0f00, 0x0a5c}),
         {34, 51, 68, 255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 0, 0, 170, 85, 204}},
        {"A8L8", {0x10, 0x80, 0xff, 0x00, 0x00, 0xff, 0x7f, 0x7f, 1, 2, 254, 3},
         {16, 16, 16, 128, 255, 255, 255, 0, 0, 0, 0, 255, 127, 127, 127, 127, 1, 1, 1, 2, 254, 254, 254, 3}},
        {"L16", u16_bytes({u16s[0], u16s[1], u16s[2], u16s[3], u16s[4], u16s[5]}),
         float_bytes({0.0f, 1.0f, unorm(1, 65535), unorm(0x8000, 65535), unorm(0x7fff, 65535), unorm(12345, 65535)})},
        {"A8R3G3B2", {0x49, 0x80, 0xff, 0xff, 0x00, 0x00, 0xe0, 0x01, 0x1c, 0x02, 0xa2, 0x10},
         {72, 72, 85, 128, 255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 0, 1, 0, 255, 0, 2, 182, 0, 170, 16}},
        {"A8", {0, 1, 127, 128, 254, 255}, {0, 1, 127, 128, 254, 255}},
        {"L8", {0, 1, 127, 128, 254, 255}, {0, 1, 127, 128, 254, 255}},
        {"R3G3B2", {0x49, 0xff, 0x24, 0x6d, 0x92, 0xdb},
         {72, 72, 85, 255, 255, 255, 36, 36, 0, 109, 109, 85, 145, 145, 170, 218, 218, 255}},
        {"A4L4", {0x0f, 0xf0, 0x5a, 0x00, 0xff, 0x31},
         {255, 255, 255, 0, 0, 0, 0, 255, 170, 170, 170, 85, 0, 0, 0, 0, 255, 255, 255, 255, 17, 17, 17, 51}},
        {"A16B16G16R16",
         u16_bytes({0, 0xffff, 1, 2, 0xffff, 0, 0x8000, 0x7fff, 3, 4, 5, 6, 65534, 65533, 100, 1000, 10000, 20000, 30000,
                    40000, 50000, 60000, 1, 0}),
         float_bytes({0.0f, 1.0f, unorm(1, 65535), unorm(2, 65535), 1.0f, 0.0f, unorm(0x8000, 65535),
                      unorm(0x7fff, 65535), unorm(3, 65535), unorm(4, 65535), unorm(5, 65535), unorm(6, 65535),
                      unorm(65534, 65535), unorm(65533, 65535), unorm(100, 65535), unorm(1000, 65535),
                      unorm(10000, 65535), unorm(20000, 65535), unorm(30000, 65535), unorm(40000, 65535),
                      unorm(50000, 65535), unorm(60000, 65535), unorm(1, 65535), 0.0f})},
        {"R16F", u16_bytes({0x3c00, 0xc000, 0x7bff, 0x0001, 0x8000, 0x7c00}), float_bytes({1.0f, -2.0f, 65504.0f, 0x1p-24f, -0.0f, 65536.0f})},
        {"G16R16F", u16_bytes({0xfc00, 0x7e00, 0xfe00, 0x3555, 0x0200, 0x83ff, 0x7c01, 0xffff, 0, 0x8000,
                                            0x4248, 0xbc00}),
         float_bytes({65536.0f, 131008.0f, 0.0f, -131008.0f, 0.333251953125f, 0.0f, 0x1p-15f, -1023 * 0x1p-24f, 0.0f,
                      131008.0f, -131008.0f, 0.0f, 0.0f, -0.0f, 0.0f, 3.140625f, -1.0f, 0.0f})},
        {"A16B16G16R16F",
         u16_bytes({0x3c00, 0x3800, 0x3400, 0x0000, 0xc000, 0x7bff, 0xfbff, 0x0400, 0x7c00, 0xfc00, 0x7e00, 0xfe00,
                    0x0001, 0x8001, 0x03ff, 0x3bff, 0x5640, 0xd640, 0x1400, 0x8000, 0x3c01, 0x4000, 0x4400, 0x4800}),
         float_bytes({1.0f, 0.5f, 0.25f, 0.0f, -2.0f, 65504.0f, -65504.0f, 0x1p-14f, 65536.0f, 65536.0f, 131008.0f,
                      -131008.0f, 0x1p-24f, -0x1p-24f, 1023 * 0x1p-24f, 0.99951171875f, 100.0f, -100.0f, 0x1p-10f,
                      -0.0f, 1.0009765625f, 2.0f, 4.0f, 8.0f})},
        {"R32F", float_bytes({1.5f, -0.0f, NAN_BITS, NEG_INF, 1e30f, -3.25f}), float_bytes({1.5f, -0.0f, NAN_BITS, NEG_INF, 1e30f, -3.25f})},
        {"G32R32F", float_bytes({1.5f, -0.0f, NAN_BITS, NEG_INF, 1e30f, -3.25f, 0.0f, 1.0f, 2.0f, 3.0f,
                                              -1e-40f, 7.0f}),
         float_bytes({1.5f, -0.0f, 0.0f, NAN_BITS, NEG_INF, 0.0f, 1e30f, -3.25f, 0.0f, 0.0f, 1.0f, 0.0f, 2.0f, 3.0f,
                      0.0f, -1e-40f, 7.0f, 0.0f})},
        {"A32B32G32R32F",
         float_bytes({1.5f, -0.0f, NAN_BITS, NEG_INF, 1e30f, -3.25f, 0.0f, 1.0f, 2.0f, 3.0f, -1e-40f, 7.0f, 8.0f, 9.0f,
                      10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 17.0f, 18.0f, 19.0f}),
         float_bytes({1.5f, -0.0f, NAN_BITS, NEG_INF, 1e30f, -3.25f, 0.0f, 1.0f, 2.0f, 3.0f, -1e-40f, 7.0f, 8.0f, 9.0f,
                      10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 17.0f, 18.0f, 19.0f})},
    };
    // clang-format on
}

// Returns a builder rather than a finished file, so a test can still overwrite header fields
// before the pixel data is added.
DdsBuilder header_for(const LayoutCase& c, uint32_t width, uint32_t height) {
    return DdsBuilder::of_layout(c.row(), width, height);
}

// Hands the case names to the coverage check, which must report no gap among the row-shaped
// layouts. A new layout of that shape therefore needs an entry in layout_cases too.
TEST(LoadUncompressed, EveryRowLayoutHasAnExactPixelCase) {
    std::vector<std::string> names;
    for (const LayoutCase& c : layout_cases()) names.push_back(c.layout);
    EXPECT_EQ(layout_coverage_gaps(LayoutShape::rows, names), "");
}

TEST(LoadUncompressed, EveryLayoutGivesItsKindAndExactPixels) {
    for (const LayoutCase& c : layout_cases()) {
        SCOPED_TRACE(c.layout);
        // Checks the table itself before loading: 24 bytes for a four-byte kind, 18 for a
        // three-byte one. Being an ASSERT, a mistyped case ends the whole test, and the layouts
        // after it don't run.
        ASSERT_EQ(c.host.size(), WIDTH * HEIGHT * kind_bytes_per_pixel[c.row().kind]);
        const std::string path = write_dds(header_for(c, WIDTH, HEIGHT), c.file);
        const LoadRecord r = load_with(test_module(), path);
        EXPECT_EQ(r.violation, "");
        EXPECT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(r.kind, c.row().kind);
        EXPECT_EQ(r.width, WIDTH);
        EXPECT_EQ(r.height, HEIGHT);
        // Exact equality demands the order as well as the set: the top row first, each row once,
        // none extra.
        EXPECT_EQ(r.rows, (std::vector<int32_t>{0, 1}));
        EXPECT_EQ(first_difference(c.host, r.pixels.data(), r.pixels.size()), "");
    }
}

// The same cases with trailing bytes, a mipmap chain's worth of junk and a
// header whose unread fields are zero or nonsense: the top level alone decides.
TEST(LoadUncompressed, UnreadHeaderFieldsAndTrailingDataChangeNothing) {
    for (const LayoutCase& c : layout_cases()) {
        SCOPED_TRACE(c.layout);
        DdsBuilder d = header_for(c, WIDTH, HEIGHT);
        // With a nonsense pitch, the row length has to follow from width and pixel size: 3 * 4 =
        // 12 bytes for a 32-bit layout.
        d.put_u32(offset::size, 0).put_u32(offset::flags, 0).put_u32(offset::pitch_or_linear_size, 0xdeadbeef);
        // Ten levels is more than a 3 x 2 image can have; its full chain is 3 x 2 and 1 x 1.
        d.put_u32(offset::depth, 77).put_u32(offset::mip_map_count, 10).put_u32(offset::pixel_format_size, 0);
        d.put_u32(offset::caps, 0).put_u32(offset::caps2, 0xfe00).put_u32(offset::reserved2, 0xffffffff);
        // The fourcc flag stays true to the layout, while the other flags are set for every case
        // alike. They can't tell L8 from A8, so the remaining pixel format fields must.
        d.put_u32(offset::pixel_flags, (c.row().fourcc != 0 ? DDPF_FOURCC : 0u) | DDPF_ALPHAPIXELS | DDPF_ALPHA |
                                           DDPF_RGB | DDPF_LUMINANCE | DDPF_BUMPDUDV);
        Bytes data = c.file;
        // Doubles the data with junk as long as the image itself. Reading from the wrong end or
        // running past the second row would bring 0xee bytes into the pixels.
        data.insert(data.end(), c.file.size(), 0xee);
        const LoadRecord r = load_with(test_module(), write_dds(d, data));
        EXPECT_EQ(r.violation, "");
        EXPECT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(r.kind, c.row().kind);
        EXPECT_EQ(first_difference(c.host, r.pixels.data(), r.pixels.size()), "");
    }
}

// Widths around the vector widths a converter might use, so a tail loop that
// is off by one shows: every pixel of a long row, against the first case's rule.
TEST(LoadUncompressed, AnyWidthConvertsEveryPixel) {
    // Values just below and above 8, 16, 32 and 64, plus a single pixel that never fills a vector
    // and a long row.
    for (uint32_t width : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 33u, 63u, 65u, 1000u}) {
        SCOPED_TRACE(width);
        Bytes file(size_t(width) * 4 * 2), want(file.size());
        // The step of 7 is odd, so all 256 byte values appear before the pattern repeats, after 64
        // pixels. The first pixel is 3, 10, 17, 24 and must arrive as 17, 10, 3, 24.
        for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i * 7 + 3);
        for (size_t p = 0; p < file.size(); p += 4) {
            want[p] = file[p + 2];
            want[p + 1] = file[p + 1];
            want[p + 2] = file[p];
            want[p + 3] = file[p + 3];
        }
        const LoadRecord r = load_with(
            test_module(), write_dds(DdsBuilder::with_masks(width, 2, 32, 0xff0000, 0xff00, 0xff, 0xff000000), file));
        EXPECT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(first_difference(want, r.pixels.data(), r.pixels.size()), "");

        // A layout that widens fields: R5G6B5, every value of the word somewhere.
        Bytes words(size_t(width) * 2 * 2), rgb;
        for (size_t i = 0; i < words.size() / 2; ++i) {
            // An odd multiplier makes the words distinct until 65536 pixels, so the 2000 pixels of
            // the widest image all differ. The second pixel is 40514, fields 19, 50 and 2,
            // expected as 156, 202, 16.
            const uint16_t v = uint16_t(i * 40503u + 11u);
            le_write(words, 2 * i, v);
            // The division comes before the narrowing to a byte, since 31 * 255 = 7905 doesn't fit
            // in one. Integer division supplies the rounding down.
            rgb.insert(rgb.end(), {uint8_t((v >> 11) * 255 / 31), uint8_t(((v >> 5) & 63) * 255 / 63),
                                   uint8_t((v & 31) * 255 / 31)});
        }
        // The zero alpha mask asks for three-byte host pixels, matching the three bytes appended
        // per word. File rows are packed without padding: 14 bytes at width 7.
        const LoadRecord w =
            load_with(test_module(), write_dds(DdsBuilder::with_masks(width, 2, 16, 0xf800, 0x7e0, 0x1f, 0), words));
        EXPECT_EQ(w.status, STATUS_OK);
        EXPECT_EQ(first_difference(rgb, w.pixels.data(), w.pixels.size()), "");
    }
}

// Every 16-bit pattern through the half-float reader, against the value each
// encodes (computed in double precision here), with the all-ones exponent
// giving 65536 or +-131008 instead of infinities and NaNs.
TEST(LoadUncompressed, EveryHalfFloatDecodesToItsValue) {
    Bytes file(65536 * 2);
    // Puts pattern h at pixel h, so the row is its high byte and the column its low byte, and the
    // check below can index by pattern alone.
    for (uint32_t h = 0; h < 65536; ++h) le_write(file, 2 * h, uint16_t(h));
    const LoadRecord r = load_with(test_module(), write_dds(DdsBuilder::with_fourcc(256, 256, 111), file));
    ASSERT_EQ(r.status, STATUS_OK);
    // Must stop the test on failure, because the loop below reads four bytes for each pattern
    // straight from this buffer.
    ASSERT_EQ(r.pixels.size(), 65536u * 4);
    for (uint32_t h = 0; h < 65536; ++h) {
        const bool negative = h & 0x8000;
        const int e = int(h >> 10) & 31;
        const int m = int(h & 1023);
        double want;
        // The sign is dropped for a zero mantissa but kept otherwise: 0x7c00 and 0xfc00 both give
        // 65536, while 0x7e00 gives 131008 and 0xfe00 gives -131008.
        if (e == 31) want = m == 0 ? 65536.0 : (negative ? -131008.0 : 131008.0);
        else {
            // Exponent 0 has no implicit leading bit, so 0x0001 is 2^-24. Otherwise 1024 is added:
            // 0x3555 has e = 13 and m = 341, giving 1365 * 2^-12 = 0.333251953125. Both forms are
            // exact in a double.
            want = e == 0 ? std::ldexp(m, -24) : std::ldexp(1024 + m, e - 25);
            if (negative) want = -want;
        }
        float have;
        std::memcpy(&have, r.pixels.data() + 4 * h, 4);
        // Widening a float to double loses nothing, so equality without a tolerance is right here.
        ASSERT_EQ(double(have), want) << "half 0x" << std::hex << h;
        // -0.0 == 0.0 holds, so the comparison above can't see a lost sign. Patterns 0x0000 and
        // 0x8000 reach this check.
        if (want == 0.0) {
            ASSERT_EQ(std::signbit(have), negative) << "half 0x" << std::hex << h;
        }
    }
}

}  // namespace
