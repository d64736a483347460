// Palette files (D3DFMT_P8, D3DFMT_A8P8): the palette behind the header, the
// choice between an indexed and an RGBA image, A8P8's own alpha and the
// failures. Their sink failures and loads on many threads are with those of
// the other readers (load_sink_failures_test.cpp, concurrency_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/dds_builder.h"
#include "tests/support/peer_samples.h"
#include "tests/support/test_env.h"
#include "tools/file_format/file_layouts.h"
#include "tools/host/host_jobs.h"
#include "tools/host/seeded_random.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Entry = std::array<uint8_t, 4>;
using Palette = std::array<Entry, 256>;

using file_format::FileLayout;
using file_format::LayoutShape;

// The palette layout of that many bits a pixel, from the layout table.
const FileLayout& palette_layout(uint32_t bits) {
    // The first layout with this shape and bit count wins, so the palette layouts must differ in
    // their bits for the lookup to tell them apart.
    for (const FileLayout& layout : file_format::FILE_LAYOUTS)
        if (layout.shape == LayoutShape::palette && layout.bits == bits) return layout;
    // A bit count without a palette layout is a mistake in a test or in the table. There is no
    // layout to return a reference to, so the run stops here.
    std::abort();
}

// Tests pass the bit count around in place of a layout: palette_layout finds the table row again
// from it, and it also gives the bytes of a row.
const uint32_t P8_BITS = file_format::layout_named("P8").bits;
const uint32_t A8P8_BITS = file_format::layout_named("A8P8").bits;

// A P8 or A8P8 header, by its bits a pixel, whose palette is `palette_length` bytes.
DdsBuilder palette_file(uint32_t bits, uint32_t width, uint32_t height, uint32_t palette_length) {
    DdsBuilder d = DdsBuilder::of_layout(palette_layout(bits), width, height);
    // Set after of_layout so that this value is the one that stays. It is only what the header
    // claims: callers append the palette bytes themselves, which lets a test make claim and
    // content disagree.
    d.put_u32(file_format::offset::pitch_or_linear_size, palette_length);
    return d;
}

// Byte i of an opaque test palette: distinct colours, alpha 255.
uint8_t palette_byte(size_t i) { return i % 4 == 3 ? 255 : uint8_t(i * 7 + 1); }

// Any length will do, also one that ends inside an entry: 6 gives 1, 8, 15, 255, 29, 36. Colour
// values wrap at 256, so byte 1020 is 7141 mod 256 = 229.
Bytes opaque_palette(size_t length) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = palette_byte(i);
    return bytes;
}

// What the host must get for a file palette of these bytes: the file's bytes
// first, black and opaque for everything the file leaves out.
Palette palette_from(const Bytes& supplied) {
    // Takes at most 1024 bytes, since byte 1024 would land in entry 256, past the end. A partly
    // supplied entry keeps its defaults for the rest: 6 bytes of opaque_palette leave entry 1 at
    // 29, 36, 0, 255.
    Palette palette;
    for (Entry& entry : palette) entry = {0, 0, 0, 255};
    for (size_t i = 0; i < supplied.size(); ++i) palette[i / 4][i % 4] = supplied[i];
    return palette;
}

// The factor 37 is odd, so 256 bytes in a row take each value once, and a shifted or repeated
// stretch shows up in a comparison. The seed moves the starting value: seed 0 begins at 5, seed 1
// at 16.
Bytes byte_pattern(size_t count, unsigned seed) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(i * 37 + seed * 11 + 5);
    return bytes;
}

Bytes delivered(const LoadRecord& r) { return Bytes(r.pixels.begin(), r.pixels.end()); }

// The calls a sink saw, with runs of palette entries and rows folded, so that
// a wrong order reads plainly in a failure.
std::string call_sequence(const LoadRecord& r) {
    // A load that made no calls gives an empty string, which is what the tests of refused files
    // compare with.
    std::ostringstream out;
    size_t i = 0;
    while (i < r.events.size()) {
        const HostEvent& e = r.events[i];
        if (i != 0) out << ' ';
        if (e.call == HostCall::set_palette_entry || e.call == HostCall::put_row) {
            size_t end = i;
            // A run grows only while the number goes up by exactly one, so gaps, repeats and
            // reversed order stay visible: rows 0, 1, 3 read as rows(0..1) rows(3..3).
            while (end + 1 < r.events.size() && r.events[end + 1].call == e.call &&
                   r.events[end + 1].first == r.events[end].first + 1)
                ++end;
            out << (e.call == HostCall::put_row ? "rows(" : "palette(") << e.first << ".." << r.events[end].first
                << ')';
            i = end + 1;
            continue;
        }
        // The attribute prints its id but not its value, so the text is the same for both
        // commands. A call without a case prints nothing, yet the blanks around it remain, so an
        // unexpected call still spoils the comparison.
        switch (e.call) {
        case HostCall::create_sink: out << "create_sink(" << e.first << ')'; break;
        case HostCall::set_size: out << "set_size(" << e.first << ',' << e.second << ')'; break;
        case HostCall::set_attribute: out << "set_attribute(" << e.first << ')'; break;
        case HostCall::finish: out << "finish(" << e.first << ')'; break;
        case HostCall::release_sink: out << "release_sink"; break;
        default: break;
        }
        ++i;
    }
    return out.str();
}

// Test names from the cases' own names.
struct CaseName {
    // Works for any case struct with a name member. gtest needs these names to be unique within a
    // suite and made of letters, digits and underscores only.
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& c) const {
        return c.param.name;
    }
};

// All options but the command keep their defaults. The command decides whether the palette size
// attribute arrives as a number or as text, which P8Attribute below checks.
LoadRecord load_command(const std::string& path, int32_t command) {
    LoadOptions options;
    options.command = command;
    return load_with(test_module(), path, options);
}

// ---- The palette behind the header ----

struct LengthCase {
    // In bytes, and used twice: as the length in the header and as the number of palette bytes
    // written to the file.
    uint32_t length;
    uint32_t entry;  // one entry spelt out
    Entry expected;
};

class PaletteLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(PaletteLength, FillsEntriesFromTheFileAndRowsFollowThePalette) {
    const LengthCase& c = GetParam();
    const uint32_t width = 5, height = 3;
    const Bytes supplied = opaque_palette(c.length);
    // The length serves as seed, so each length gets its own index bytes. They start right behind
    // the palette, so a loader that skipped a wrong number of bytes would deliver shifted rows.
    const Bytes indices = byte_pattern(width * height, c.length);
    const std::string path = palette_file(P8_BITS, width, height, c.length).append(supplied).append(indices).write();

    const LoadRecord r = load_with(test_module(), path);
    EXPECT_EQ(r.violation, "");
    EXPECT_EQ(r.status, STATUS_OK);
    EXPECT_EQ(r.kind, KIND_INDEXED8);
    // The host gets all 256 entries however few the file supplies, and the attribute below says
    // 256 as well, not the number of entries in the file.
    EXPECT_EQ(r.count(HostCall::set_palette_entry), 256);
    EXPECT_EQ(r.palette, palette_from(supplied));
    // Checks against numbers written out by hand, so that an error in palette_from cannot hide one
    // in the loader.
    EXPECT_EQ(r.palette[c.entry], c.expected);
    EXPECT_EQ(r.attribute_values, std::vector<uintptr_t>{256});
    // The rows are the index bytes that follow the palette, unchanged.
    EXPECT_EQ(delivered(r), indices);
}

// 1024 is the longest palette accepted and 0 means none at all. Lengths 6 and 7 stop inside entry
// 1: with 6 its third colour byte falls back to 0, with 7 only its alpha is missing and becomes
// 255. The expected colours follow from palette_byte: entry 1 starts at byte 4, and 4 * 7 + 1 =
// 29.
INSTANTIATE_TEST_SUITE_P(Lengths, PaletteLength,
                         ::testing::Values(LengthCase{1024, 255, {229, 236, 243, 255}},
                                           LengthCase{0, 0, {0, 0, 0, 255}}, LengthCase{8, 1, {29, 36, 43, 255}},
                                           LengthCase{8, 2, {0, 0, 0, 255}}, LengthCase{6, 1, {29, 36, 0, 255}},
                                           LengthCase{7, 1, {29, 36, 43, 255}}));

// The header's length and the bytes supplied are set apart, so a case can fail by a length over
// the limit or by a file that ends too early.
struct PrologueFailure {
    const char* name;
    uint32_t bits;
    uint32_t length;  // in the header
    size_t supplied;  // palette bytes actually in the file
};

class PaletteRefused : public ::testing::TestWithParam<PrologueFailure> {};

TEST_P(PaletteRefused, FailsBeforeAskingForASink) {
    const PrologueFailure& c = GetParam();
    DdsBuilder file = palette_file(c.bits, 2, 2, c.length).append(opaque_palette(c.supplied));
    // Pixels follow only a complete palette, 4 bytes for P8 and 8 for A8P8. The cases with 1025
    // bytes are therefore whole files whose only flaw is the length, while the short ones really
    // end inside the palette.
    if (c.supplied >= c.length) file.append(byte_pattern(2 * 2 * c.bits / 8, 1));
    for (int32_t command : {CMD_RUN, CMD_RUN_TEXT}) {
        const LoadRecord r = load_command(file.write(), command);
        // The entry point itself returns 0 even here; the failure reaches the host through the
        // status alone.
        EXPECT_EQ(r.entry_result, 0);
        EXPECT_EQ(r.status, STATUS_FAILED);
        EXPECT_EQ(call_sequence(r), "");
    }
}

// 1025 is the first length past the limit. 0xffffffff would be -1 in a signed comparison and so
// slip under an upper bound. The last three files end before the palette does, one of them right
// at the header.
INSTANTIATE_TEST_SUITE_P(Cases, PaletteRefused,
                         ::testing::Values(PrologueFailure{"P8_longer_than_1024", P8_BITS, 1025, 1025},
                                           PrologueFailure{"A8P8_longer_than_1024", A8P8_BITS, 1025, 1025},
                                           PrologueFailure{"P8_length_all_ones", P8_BITS, 0xffffffff, 1024},
                                           PrologueFailure{"P8_file_ends_in_palette", P8_BITS, 1024, 1000},
                                           PrologueFailure{"A8P8_file_ends_in_palette", A8P8_BITS, 8, 5},
                                           PrologueFailure{"P8_file_ends_at_header", P8_BITS, 4, 0}),
                         CaseName{});

// ---- P8: indexed unless the palette carries alpha ----

struct AlphaCase {
    // The kind says which of the other fields counts: an indexed result is compared with indices
    // and palette, an RGBA one with rgba, which stays empty for indexed cases.
    const char* name;
    Bytes palette;
    Bytes indices;  // one row
    int32_t kind;
    Bytes rgba;  // the expected row for KIND_RGBA8
};

class P8AlphaTest : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(P8AlphaTest, ChoosesKindAndPixels) {
    const AlphaCase& c = GetParam();
    const uint32_t width = uint32_t(c.indices.size());
    const std::string path =
        palette_file(P8_BITS, width, 1, uint32_t(c.palette.size())).append(c.palette).append(c.indices).write();
    const LoadRecord r = load_with(test_module(), path);
    EXPECT_EQ(r.violation, "");
    EXPECT_EQ(r.status, STATUS_OK);
    // Stops on a mismatch, because the kind picks the branch and the other checks would mean
    // nothing for the wrong one.
    ASSERT_EQ(r.kind, c.kind);
    if (c.kind == KIND_INDEXED8) {
        EXPECT_EQ(delivered(r), c.indices);
        EXPECT_EQ(r.palette, palette_from(c.palette));
    } else {
        EXPECT_EQ(delivered(r), c.rgba);
        // An RGBA image has its colours looked up already, so the host must get neither palette
        // entries nor the palette size.
        EXPECT_EQ(r.count(HostCall::set_palette_entry), 0);
        EXPECT_EQ(r.count(HostCall::set_attribute), 0);
    }
}

Bytes opaque_but_entry_200() {
    Bytes bytes = opaque_palette(1024);
    // Byte 803, the alpha of entry 200. 254 is the nearest value to opaque, so a test for anything
    // but exactly 255 would miss it.
    bytes[4 * 200 + 3] = 254;
    return bytes;
}

// Indices past the supplied entries (9, 7 and 5 here) are valid and mean opaque black. In an RGBA
// result they appear as 0, 0, 0, 255 even when every supplied alpha is 0, as for the last pixel of
// all_supplied_alpha_zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, P8AlphaTest,
    ::testing::Values(
        AlphaCase{"opaque", {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255}, {2, 1, 0, 9}, KIND_INDEXED8, {}},
        AlphaCase{"one_entry_254",
                  {10, 20, 30, 255, 40, 50, 60, 254, 70, 80, 90, 255},
                  {0, 1, 2, 7},
                  KIND_RGBA8,
                  {10, 20, 30, 255, 40, 50, 60, 254, 70, 80, 90, 255, 0, 0, 0, 255}},
        AlphaCase{"all_supplied_alpha_zero",
                  {10, 20, 30, 0, 40, 50, 60, 0},
                  {1, 0, 5},
                  KIND_RGBA8,
                  {40, 50, 60, 0, 10, 20, 30, 0, 0, 0, 0, 255}},
        // Entries no pixel uses still decide.
        AlphaCase{"unused_entry_254", opaque_but_entry_200(), {0, 1}, KIND_RGBA8, {1, 8, 15, 255, 29, 36, 43, 255}},
        // An alpha byte the file does not reach stays opaque.
        AlphaCase{"alpha_byte_not_supplied", {10, 20, 30, 255, 40, 50, 60}, {1, 0, 9}, KIND_INDEXED8, {}}),
    CaseName{});

TEST(P8Attribute, FormFollowsEachLoadsCommand) {
    const std::string path = palette_file(P8_BITS, 2, 1, 16).append(opaque_palette(16)).append({0, 3}).write();
    // This order makes each command follow the other one and CMD_RUN also follow itself, so a form
    // remembered from an earlier load would show.
    for (int32_t command : {CMD_RUN_TEXT, CMD_RUN, CMD_RUN, CMD_RUN_TEXT}) {
        const LoadRecord r = load_command(path, command);
        ASSERT_EQ(r.status, STATUS_OK);
        // Must hold before events[2] is read. Index 2 is the place right after create_sink and
        // set_size, ahead of the palette.
        ASSERT_EQ(r.count(HostCall::set_attribute), 1);
        EXPECT_EQ(r.events[2].call, HostCall::set_attribute);
        EXPECT_EQ(r.events[2].first, 2);  // ATTR_PALETTE_SIZE
        if (command == CMD_RUN_TEXT) {
            EXPECT_EQ(r.attribute_texts, std::vector<std::string>{"256"});
            EXPECT_TRUE(r.attribute_values.empty());
        } else {
            EXPECT_EQ(r.attribute_values, std::vector<uintptr_t>{256});
            // In the numeric form the host also receives a floating-point number beside the
            // integer; it must be 0.0.
            EXPECT_EQ(r.attribute_numbers, std::vector<double>{0.0});
            EXPECT_TRUE(r.attribute_texts.empty());
        }
    }
}

// ---- A8P8: colour from the palette, alpha from the pixel ----

struct A8P8Case {
    // The palette's own alpha bytes must leave no trace in rgba: each expected pixel is three
    // colour bytes of its entry and the second byte of its pair.
    const char* name;
    Bytes palette;
    Bytes pixels;  // index, alpha pairs; one row
    Bytes rgba;
};

class A8P8Test : public ::testing::TestWithParam<A8P8Case> {};

TEST_P(A8P8Test, TakesAlphaFromThePixelAndSendsNoPalette) {
    const A8P8Case& c = GetParam();
    const uint32_t width = uint32_t(c.pixels.size() / 2);
    const std::string path =
        palette_file(A8P8_BITS, width, 1, uint32_t(c.palette.size())).append(c.palette).append(c.pixels).write();
    // With no attribute to send, the two commands must give the very same calls.
    for (int32_t command : {CMD_RUN, CMD_RUN_TEXT}) {
        const LoadRecord r = load_command(path, command);
        EXPECT_EQ(r.violation, "");
        EXPECT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(r.kind, KIND_RGBA8);
        EXPECT_EQ(delivered(r), c.rgba);
        // The 5 is KIND_RGBA8 as a number, the 0 in finish is STATUS_OK.
        EXPECT_EQ(call_sequence(r),
                  "create_sink(5) set_size(" + std::to_string(width) + ",1) rows(0..0) finish(0) release_sink");
    }
}

// In the first case, pixel (3, 200) takes 10, 20, 30 from entry 3 and alpha 200 in place of that
// entry's 0. Pixel (9, 17) lies past the four supplied entries: black, but with alpha 17 and not
// 255.
INSTANTIATE_TEST_SUITE_P(Cases, A8P8Test,
                         ::testing::Values(A8P8Case{"translucent_entries",
                                                    {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 20, 30, 0},
                                                    {3, 200, 0, 0, 9, 17, 1, 255},
                                                    {10, 20, 30, 200, 1, 2, 3, 0, 0, 0, 0, 17, 4, 5, 6, 255}},
                                           A8P8Case{"opaque_palette",
                                                    opaque_palette(1024),
                                                    {1, 128, 255, 0},
                                                    {29, 36, 43, 128, 229, 236, 243, 0}}),
                         CaseName{});

// The loader takes A8P8 rows several pixels at a time: every (index, alpha)
// pair, and rows of every width around its step, starting at odd offsets in
// the file, must still give each pixel its entry's colour and its own alpha.
TEST(A8P8Rows, EveryPairAndEveryWidthGiveEntryColourAndPixelAlpha) {
    // A full palette, so every index has an entry, and with varied alpha bytes, so that an alpha
    // taken from the palette by mistake differs from the pixel's.
    const Bytes palette = byte_pattern(1024, 3);
    // Looks up one pixel at a time, the plain rule against which the loader's wider steps are
    // measured.
    const auto expected = [&palette](const Bytes& pixels) {
        Bytes rgba;
        for (size_t i = 0; i < pixels.size(); i += 2) {
            const uint8_t* entry = &palette[4 * size_t(pixels[i])];
            rgba.insert(rgba.end(), {entry[0], entry[1], entry[2], pixels[i + 1]});
        }
        return rgba;
    };
    struct Shape {
        uint32_t width, height;
    };
    // A fixed start gives the same pixels on every run. The state carries on from shape to shape,
    // so the shapes do not repeat each other's bytes.
    uint64_t state = 23;
    for (const Shape shape : {Shape{256, 256}, Shape{1, 3}, Shape{2, 3}, Shape{3, 3}, Shape{5, 3}, Shape{7, 3},
                              Shape{8, 3}, Shape{9, 3}, Shape{15, 3}, Shape{16, 3}, Shape{17, 3}, Shape{67, 3}}) {
        SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height));
        Bytes pixels(2 * size_t(shape.width) * shape.height);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(next_random(state));
        if (shape.width == 256) {  // pixel (x, y): index x, alpha y
            // i / 2 is the pixel's number, whose low byte is x, and i / 512 is its row. For i =
            // 1026 that is pixel 513, so index 1 and alpha 2. The 65536 pixels cover every pair
            // once.
            for (size_t i = 0; i < pixels.size(); i += 2) pixels[i] = uint8_t(i / 2), pixels[i + 1] = uint8_t(i / 512);
        }
        const std::string path =
            palette_file(A8P8_BITS, shape.width, shape.height, 1024).append(palette).append(pixels).write();
        const LoadRecord r = load_command(path, CMD_RUN);
        EXPECT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(delivered(r), expected(pixels));
    }
}

// ---- The course of a load, for each of the three outputs ----

struct Output {
    // The palette and the bits together must lead to the stated kind, since opening() derives the
    // expected calls from it.
    const char* name;
    uint32_t bits;
    Bytes palette;
    int32_t kind;
};

class PaletteDelivery : public ::testing::TestWithParam<Output> {
protected:
    // A width of 2 makes 2 bytes for P8 and 4 for A8P8.
    uint32_t row_bytes(uint32_t width) const { return width * GetParam().bits / 8; }

    // A file whose pixel data holds `rows` rows and `extra` bytes more.
    std::string file(uint32_t width, uint32_t height, uint32_t rows, uint32_t extra = 0) const {
        // The row count of the data is separate from the height in the header, so the two may
        // differ.
        const Output& o = GetParam();
        return palette_file(o.bits, width, height, uint32_t(o.palette.size()))
            .append(o.palette)
            .append(byte_pattern(rows * row_bytes(width) + extra, 2))
            .write();
    }
    std::string opening(uint32_t width, uint32_t height) const {
        std::string s = "create_sink(" + std::to_string(GetParam().kind) + ") set_size(" + std::to_string(width) + "," +
                        std::to_string(height) + ")";
        // Only an indexed image has these two steps, and they come after the size and before the
        // first row, so the host knows the colours when indices arrive. The 2 is
        // ATTR_PALETTE_SIZE.
        if (GetParam().kind == KIND_INDEXED8) s += " set_attribute(2) palette(0..255)";
        return s;
    }
};

TEST_P(PaletteDelivery, CallsInOrder) {
    // An ordinary image, one without rows and one whose rows are empty. A width of 0 still
    // delivers each row, here rows(0..2).
    const std::pair<uint32_t, uint32_t> sizes[] = {{2, 2}, {4, 0}, {0, 3}};
    for (const auto& [width, height] : sizes) {
        const LoadRecord r = load_with(test_module(), file(width, height, height));
        EXPECT_EQ(r.violation, "");
        EXPECT_EQ(r.status, STATUS_OK);
        // Height 0 needs its own branch: height - 1 is unsigned and would wrap to 4294967295.
        const std::string rows = height == 0 ? "" : " rows(0.." + std::to_string(height - 1) + ")";
        EXPECT_EQ(call_sequence(r), opening(width, height) + rows + " finish(0) release_sink");
    }
}

// P8 appears twice because its palette decides the kind: alpha 4 in the second one forces RGBA.
// A8P8 stays RGBA even with an opaque palette.
INSTANTIATE_TEST_SUITE_P(Outputs, PaletteDelivery,
                         ::testing::Values(Output{"P8_indexed", P8_BITS, opaque_palette(12), KIND_INDEXED8},
                                           Output{"P8_rgba", P8_BITS, {1, 2, 3, 4}, KIND_RGBA8},
                                           Output{"A8P8", A8P8_BITS, opaque_palette(12), KIND_RGBA8}),
                         CaseName{});

struct HugeCase {
    const char* name;
    uint32_t bits;
    Bytes palette;
    uint32_t width, height;
};

class PaletteTooLarge : public ::testing::TestWithParam<HugeCase> {};

// Row buffers that cannot be represented fail before any sink is asked for.
TEST_P(PaletteTooLarge, FailsWithoutASink) {
    // The file ends after the palette and holds no pixels. The empty call sequence shows that the
    // size is refused before any row is looked for.
    const HugeCase& c = GetParam();
    const std::string path =
        palette_file(c.bits, c.width, c.height, uint32_t(c.palette.size())).append(c.palette).write();
    const LoadRecord r = load_with(test_module(), path);
    EXPECT_EQ(r.status, STATUS_FAILED);
    EXPECT_EQ(call_sequence(r), "");
}

// 0x80000000 is one more than a signed 32-bit number holds. The other two widths fit, but their
// buffers do not: each pixel needs its file bytes plus 4 for RGBA. 0x40000000 * 5 is 5 GiB and
// 0x30000000 * 6 is 4.5 GiB, which 32-bit arithmetic would wrap to a harmless-looking 1 GiB and
// 0.5 GiB. The zero palette has alpha 0, which makes the P8 case RGBA.
INSTANTIATE_TEST_SUITE_P(Cases, PaletteTooLarge,
                         ::testing::Values(HugeCase{"P8_width_over_2G", P8_BITS, {}, 0x80000000, 1},
                                           HugeCase{"P8_height_over_2G", P8_BITS, {}, 1, 0x80000000},
                                           HugeCase{"P8_rgba_5_bytes_a_pixel", P8_BITS, {0, 0, 0, 0}, 0x40000000, 1},
                                           HugeCase{"A8P8_6_bytes_a_pixel", A8P8_BITS, {}, 0x30000000, 1}),
                         CaseName{});

// ---- Files from other writers ----

struct PeerExpectation {
    int32_t kind;  // -1: no sink
    uint32_t width, height;
    int32_t status;
    // Rows that arrived, fewer than the height when the data runs out. For palette.dds a row is
    // 200 * 3 = 600 bytes, so 51 rows use up 30600 bytes and what remains is less than one more
    // row.
    int rows;
};

TEST(PaletteSamples, LoadAsOurRulesSay) {
    const std::filesystem::path dir = peer_samples_dir();
    if (dir.empty()) GTEST_SKIP() << "peer samples not present";
    // Other writers put a pitch, not the palette length, into the header:
    // 4096 is too long a palette, 96 reads 24 entries and shifts the rows.
    // Pillow's file claims 24 bits, which makes it D3DFMT_R8G8B8 here, short of data.
    const std::map<std::string, PeerExpectation> expected = {
        {"qt-qtimageformats/P8.dds", {-1, 0, 0, STATUS_FAILED, 0}},
        {"KDE-kimageformats/indexed.dds", {KIND_RGBA8, 96, 96, STATUS_OK, 96}},
        {"python-pillow-Pillow/palette.dds", {KIND_RGB8, 200, 150, STATUS_READ_ERROR, 51}},
    };
    int checked = 0;
    for (const PeerSample& sample : read_peer_manifest(dir)) {
        // The manifest's layout is the name given to the sample, not what the loader makes of its
        // header, so a file listed as P8 may still load as RGB8.
        if (sample.layout != "P8") continue;
        const std::string& name = sample.path;
        const auto it = expected.find(name);
        if (it == expected.end()) {
            // A newly added P8 sample fails the test until someone states what it should give,
            // instead of passing unnoticed.
            ADD_FAILURE() << "no expectation for " << name;
            continue;
        }
        const PeerExpectation& e = it->second;
        const LoadRecord r = load_with(test_module(), (dir / name).string());
        EXPECT_EQ(r.violation, "") << name;
        EXPECT_EQ(r.status, e.status) << name;
        EXPECT_EQ(r.kind, e.kind) << name;
        EXPECT_EQ(r.width, e.width) << name;
        EXPECT_EQ(r.height, e.height) << name;
        EXPECT_EQ(int(r.rows.size()), e.rows) << name;
        ++checked;
    }
    // Catches the opposite case, an expected file that the manifest no longer lists.
    EXPECT_EQ(checked, int(expected.size()));
}

// ---- Saved indexed images load back ----

TEST(PaletteRoundTrip, SavedIndexedImagesLoadAsTheSameIndicesAndPalette) {
    // An odd width, the smallest image, and rows of 256 pixels in which byte_pattern yields every
    // index, including those past the 100 entries set below.
    const std::pair<uint32_t, uint32_t> sizes[] = {{7, 5}, {1, 1}, {256, 2}};
    for (const auto& [width, height] : sizes) {
        const Bytes indices = byte_pattern(size_t(width) * height, width);
        const std::string path = scratch_path("indexed.dds");
        // The callback plays the host's part for a save: size first, then palette, then rows.
        const SaveRecord saved = save_with(test_module(), path, KIND_INDEXED8, [&](ImageSink& sink) {
            sink_set_size(sink, width, height);
            // Only 100 of the 256 entries are set; the check below expects the others to load as
            // opaque black.
            for (uint32_t i = 0; i < 100; ++i) {
                // The fourth byte is the host's and never reaches the file.
                const uint8_t entry[4] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 7};
                sink_set_palette_entry(sink, i, entry);
            }
            // Rows go in from the last to the first, so the saver must place them by number and
            // not by arrival. Testing before the decrement lets the unsigned counter reach row 0
            // and stop.
            for (uint32_t row = height; row-- > 0;) sink_put_row(sink, int32_t(row), indices.data() + row * width);
        });
        ASSERT_EQ(saved.status, STATUS_OK) << width << "x" << height;

        for (int32_t command : {CMD_RUN, CMD_RUN_TEXT}) {
            const LoadRecord r = load_command(path, command);
            EXPECT_EQ(r.violation, "");
            EXPECT_EQ(r.status, STATUS_OK);
            EXPECT_EQ(r.kind, KIND_INDEXED8);
            EXPECT_EQ(r.width, width);
            EXPECT_EQ(r.height, height);
            EXPECT_EQ(delivered(r), indices);
            for (uint32_t i = 0; i < 256; ++i) {
                // Alpha must come back as 255, not as the 7 handed in, or the file would load as
                // RGBA. Entry 99 is 99, 156, 41, 255, its third byte being 297 - 256.
                const Entry want =
                    i < 100 ? Entry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 255} : Entry{0, 0, 0, 255};
                EXPECT_EQ(r.palette[i], want) << "entry " << i;
            }
        }
    }
}

}  // namespace
