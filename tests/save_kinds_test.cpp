// Every image kind saves in its one layout: the exact header, the palette for
// indexed images, and each pixel in the file's byte order.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/saved_file.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

namespace {

constexpr uint32_t ONE = 0x3f800000;   // 1.0f
constexpr uint32_t HALF = 0x3f000000;  // 0.5f
constexpr uint32_t MINUS_ZERO = 0x80000000;
constexpr uint32_t QUIET_NAN = 0x7fc12345;
// The quiet bit (0x00400000) is clear. Passing this value through float arithmetic would typically
// set it and give 0x7fc00001, so the byte comparison shows whether samples are copied untouched.
constexpr uint32_t SIGNALLING_NAN = 0x7f800001;
constexpr uint32_t MINUS_INFINITY = 0xff800000;

// A 2 x 2 image: the host's rows and the file's rows, written out.
struct KindCase {
    int32_t kind;
    Bytes host_row0, host_row1;
    // Written out by hand instead of derived from the host rows, so the expectation shares no code
    // with the conversion it checks.
    Bytes file_row0, file_row1;
};

// RGB8 host bytes 1 2 3 become 3 2 1 in the file, and RGBA8 swaps the first and third byte but
// leaves alpha in place. RGB_F32 rows grow from 24 to 32 bytes, since ONE follows every third
// float.
const KindCase KIND_CASES[] = {
    {KIND_RGB8, {1, 2, 3, 4, 5, 6}, {7, 8, 9, 250, 251, 252}, {3, 2, 1, 6, 5, 4}, {9, 8, 7, 252, 251, 250}},
    {KIND_MONO8, {0, 1}, {254, 255}, {0, 1}, {254, 255}},
    {KIND_INDEXED8, {0, 1}, {2, 255}, {0, 1}, {2, 255}},
    {KIND_MONO_F32, le_words({HALF, MINUS_ZERO}), le_words({QUIET_NAN, MINUS_INFINITY}), le_words({HALF, MINUS_ZERO}),
     le_words({QUIET_NAN, MINUS_INFINITY})},
    {KIND_RGB_F32, le_words({HALF, MINUS_ZERO, SIGNALLING_NAN, 1, 2, 3}),
     le_words({QUIET_NAN, MINUS_INFINITY, ONE, 0, 0, 0}),
     le_words({HALF, MINUS_ZERO, SIGNALLING_NAN, ONE, 1, 2, 3, ONE}),
     le_words({QUIET_NAN, MINUS_INFINITY, ONE, ONE, 0, 0, 0, ONE})},
    {KIND_RGBA8,
     {10, 20, 30, 40, 1, 2, 3, 4},
     {255, 0, 128, 7, 0, 0, 0, 0},
     {30, 20, 10, 40, 3, 2, 1, 4},
     {128, 0, 255, 7, 0, 0, 0, 0}},
    {KIND_RGBA_F32, le_words({HALF, MINUS_ZERO, SIGNALLING_NAN, 0, 1, 2, 3, 4}),
     le_words({QUIET_NAN, MINUS_INFINITY, ONE, MINUS_ZERO, 5, 6, 7, 8}),
     le_words({HALF, MINUS_ZERO, SIGNALLING_NAN, 0, 1, 2, 3, 4}),
     le_words({QUIET_NAN, MINUS_INFINITY, ONE, MINUS_ZERO, 5, 6, 7, 8})},
};

// Palette entries offered for every kind; only the palette layout stores them,
// and only R, G, B of each.
const uint8_t ENTRY_1[4] = {10, 20, 30, 77};
// Fourth bytes 77 and 0 differ from the 255 that the default palette holds there, so copying them
// into the file would break the comparison.
const uint8_t ENTRY_255[4] = {1, 2, 3, 0};

// Entry n starts at byte 4n: entry 1 at 4, entry 255 at 1020. R, G, B keep their order here,
// unlike 8-bit colour pixels, and bytes 7 and 1023 stay as the default palette has them.
Bytes palette_with_entries() {
    Bytes palette = default_palette();
    palette[4] = 10, palette[5] = 20, palette[6] = 30;
    palette[1020] = 1, palette[1021] = 2, palette[1022] = 3;
    return palette;
}

TEST(SaveKinds, EachKindWritesItsHeaderAndRowsExactly) {
    for (const KindCase& c : KIND_CASES) {
        for (int32_t command : {CMD_RUN, CMD_RUN_TEXT}) {
            SCOPED_TRACE("kind " + std::to_string(c.kind) + ", command " + std::to_string(command));
            const std::string path = scratch_path("kind.dds");
            // Starting at -1 keeps a call that was never reached from passing as a result of 0.
            int32_t results[4] = {-1, -1, -1, -1};
            SaveOptions options;
            options.command = command;
            SaveRecord r = save_with(
                test_module(), path, c.kind,
                [&](ImageSink& sink) {
                    sink_set_size(sink, 2, 2);
                    sink_set_palette_entry(sink, 1, ENTRY_1);
                    sink_set_palette_entry(sink, 255, ENTRY_255);
                    // The palette size is announced twice, here as the number 256 and between the
                    // rows as the address of the text "256". Neither form may disturb the row
                    // results or the file, under either command.
                    sink.set_attribute(sink.user_data, ATTR_PALETTE_SIZE, 256, 0.0);
                    results[0] = sink_put_row(sink, 0, c.host_row0.data());
                    sink.set_attribute(sink.user_data, ATTR_PALETTE_SIZE, uintptr_t("256"), 0.0);
                    results[1] = sink_put_row(sink, 1, c.host_row1.data());
                    results[2] = sink_finish(sink, 0);
                },
                options);
            EXPECT_EQ(r.entry_result, 0);
            EXPECT_EQ(r.status, STATUS_OK);
            EXPECT_EQ(r.export_calls, 1);
            EXPECT_EQ(r.sink_kind, c.kind);
            EXPECT_EQ(r.third_argument, 0);
            EXPECT_EQ(results[0], 0);
            EXPECT_EQ(results[1], 0);
            EXPECT_EQ(results[2], 0);
            const Bytes expected =
                concat({expected_prefix(c.kind, 2, 2, palette_with_entries()), c.file_row0, c.file_row1});
            const Bytes file = read_file_bytes(path);
            // Comparing the whole file also catches surplus bytes after the last row.
            EXPECT_EQ(file, expected);
            // The header names the layout the kind is saved in, as a reader tells layouts apart.
            ASSERT_GE(file.size(), 128u);
            // Compares addresses, so both sides must refer to the same layout object, not merely
            // to equal ones.
            EXPECT_EQ(layout_of_header(file), &saved_kind(c.kind).layout());
        }
    }
}

TEST(SaveKinds, AlphaKindsCarryTheirPixelFormatWords) {
    // Offsets 76 to 111 as they read in a dump of the file.
    const struct {
        int32_t kind;
        // Nine words fill the 36 bytes from 76 to 111. The mask 0x00ff0000 puts red in the third
        // byte of a little-endian pixel, which agrees with the B, G, R, A rows in KIND_CASES.
        Bytes words;
    } cases[] = {
        {KIND_RGBA8, le_words({32, 0x41, 0, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000, 0x1002})},
        {KIND_MONO8, le_words({32, 0x2, 0, 8, 0, 0, 0, 0xff, 0x1002})},
    };
    for (const auto& c : cases) {
        const std::string path = scratch_path("alpha.dds");
        const uint8_t pixel[4] = {1, 2, 3, 4};
        save_with(test_module(), path, c.kind, [&](ImageSink& sink) {
            sink_set_size(sink, 1, 1);
            sink_put_row(sink, 0, pixel);
        });
        const Bytes file = read_file_bytes(path);
        // Has to stop the test on a short file, because the slice below runs up to byte 112.
        ASSERT_GE(file.size(), 112u);
        EXPECT_EQ(Bytes(file.begin() + offset::pixel_format, file.begin() + offset::caps2), c.words)
            << "kind " << c.kind;
    }
}

TEST(SaveKinds, RgbFloatFileEqualsRgbaFloatFileWithOpaqueAlpha) {
    const Bytes rgb = le_words({HALF, MINUS_ZERO, QUIET_NAN, 0x40490fdb, 0x3eaaaaab, 0xc2f60000});
    const Bytes rgba = le_words({HALF, MINUS_ZERO, QUIET_NAN, ONE, 0x40490fdb, 0x3eaaaaab, 0xc2f60000, ONE});
    // Both saves use the same path, so the bytes are returned before the next save replaces the
    // file.
    const auto save_one_row = [](int32_t kind, const Bytes& row) {
        const std::string path = scratch_path("float.dds");
        SaveRecord r = save_with(test_module(), path, kind, [&](ImageSink& sink) {
            sink_set_size(sink, 2, 1);
            sink_put_row(sink, 0, row.data());
        });
        EXPECT_EQ(r.status, STATUS_OK);
        return read_file_bytes(path);
    };
    const Bytes from_rgb = save_one_row(KIND_RGB_F32, rgb);
    // Two pixels of four floats take 32 bytes, although the host row has only 24.
    EXPECT_EQ(from_rgb.size(), 128u + 32u);
    EXPECT_EQ(from_rgb, save_one_row(KIND_RGBA_F32, rgba));
}

TEST(SaveKinds, TwoByOneRgb8IsA134ByteFile) {
    const std::string path = scratch_path("rgb8.dds");
    const uint8_t row[6] = {1, 2, 3, 4, 5, 6};
    SaveRecord r = save_with(test_module(), path, KIND_RGB8, [&](ImageSink& sink) {
        sink_set_size(sink, 2, 1);
        sink_put_row(sink, 0, row);
    });
    EXPECT_EQ(r.status, STATUS_OK);
    const Bytes file = read_file_bytes(path);
    // 128 header bytes plus 6 pixel bytes: the row is not padded to a multiple of four.
    ASSERT_EQ(file.size(), 134u);
    EXPECT_EQ(Bytes(file.begin() + 128, file.end()), (Bytes{3, 2, 1, 6, 5, 4}));
}

TEST(SaveKinds, IndexedFileIsHeaderPaletteAndOneBytePerPixel) {
    constexpr uint32_t width = 5, height = 3;
    const std::string path = scratch_path("p8.dds");
    const Bytes row = {9, 8, 7, 6, 5};
    SaveRecord r = save_with(test_module(), path, KIND_INDEXED8, [&](ImageSink& sink) {
        sink_set_size(sink, width, height);
        for (int32_t y = 0; y < int32_t(height); ++y) sink_put_row(sink, y, row.data());
    });
    EXPECT_EQ(r.status, STATUS_OK);
    const Bytes file = read_file_bytes(path);
    // 128 + 1024 + 15 = 1167 bytes, again with no padding after the 5-byte rows.
    ASSERT_EQ(file.size(), 128u + 1024u + width * height);
    EXPECT_EQ(read_header(file).flags, 0x81007u);
    // For this layout the field holds the palette's 1024 bytes, not the 5-byte row or the 15 bytes
    // of pixels.
    EXPECT_EQ(read_header(file).pitch_or_linear_size, 1024u);
    // 131 is the fourth byte of entry 0 (128 + 3), and the last one visited is 1151, in entry 255.
    // The host sets no entries here, so this checks the default palette.
    for (size_t i = 131; i < 1152; i += 4) EXPECT_EQ(file[i], 255) << "palette byte " << i;
}

}  // namespace
