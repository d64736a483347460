// The front of the loader: the file-name test, the open, the header test and
// the choice of a layout from the pixel-format block, seen from the host.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "tests/support/dds_builder.h"
#include "tests/support/pixel_bytes.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

namespace {

// A valid 1 x 1 A8R8G8B8 file, as a header and its pixel.
DdsBuilder one_pixel_header() {
    // The masks are read from a little-endian 32-bit word, so the file's bytes run blue, green,
    // red, alpha.
    return DdsBuilder::with_masks(1, 1, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000);
}
// Blue 0x10, green 0x20, red 0x30, alpha 0x40. Four different values, so a swap of two channels
// shows in the loaded pixel.
const Bytes ONE_PIXEL = {0x10, 0x20, 0x30, 0x40};

// The image is the same valid one for every case, so only the name can change the outcome. Each
// case is checked twice: by a whole load, and by module_loader_takes_name, which must give the
// same answer.
TEST(LoadDispatch, NameMustEndInDotDdsInAnyCase) {
    struct Case {
        const char* suffix;
        int32_t status;
    };
    // The refused names come close in different ways: .dds present but not at the end, one letter
    // short, one letter too many, and the right letters without the dot.
    for (const Case c : {Case{"PHOTO.DDS", STATUS_OK}, Case{"photo.DdS", STATUS_OK}, Case{"x.dds", STATUS_OK},
                         Case{"photo.dds.bak", STATUS_UNSUPPORTED}, Case{"photo.dd", STATUS_UNSUPPORTED},
                         Case{"photo.ddss", STATUS_UNSUPPORTED}, Case{"photo_dds", STATUS_UNSUPPORTED}}) {
        SCOPED_TRACE(c.suffix);
        const LoadRecord r = load_with(test_module(), write_dds(one_pixel_header(), ONE_PIXEL, c.suffix));
        EXPECT_EQ(r.violation, "");
        // A refused name still returns 0 from the entry; the refusal is told through the status
        // alone.
        EXPECT_EQ(r.entry_result, 0);
        EXPECT_EQ(r.status, c.status);
        // Events must be there exactly when the load succeeds, so a refused name may not have sent
        // the host anything.
        EXPECT_EQ(r.events.empty(), c.status != STATUS_OK);
        EXPECT_EQ(module_loader_takes_name(c.suffix) != 0, c.status == STATUS_OK) << "the header's name test";
    }
    // Null is a permitted argument and counts as a name not taken.
    EXPECT_EQ(module_loader_takes_name(nullptr), 0);
    // The suffix alone is not enough: at least one character must stand before it, which makes
    // "a.dds" the shortest name taken.
    EXPECT_EQ(module_loader_takes_name(".dds"), 0);
    EXPECT_EQ(module_loader_takes_name("a.dds"), 1);
}

// The status tells which step refused: STATUS_UNSUPPORTED is the name test, STATUS_READ_ERROR the
// open that follows it.
TEST(LoadDispatch, ShortNamesAndMissingFiles) {
    // Relative names that exist nowhere: the name test decides before any open.
    EXPECT_EQ(load_with(test_module(), ".dds").status, STATUS_UNSUPPORTED);
    // Shorter than the suffix itself, so the name test has to cope with fewer than four
    // characters.
    EXPECT_EQ(load_with(test_module(), "").status, STATUS_UNSUPPORTED);
    EXPECT_EQ(load_with(test_module(), "a.dds").status, STATUS_READ_ERROR);  // passes the name test, fails the open
    const LoadRecord missing = load_with(test_module(), scratch_path("no such file.dds"));
    EXPECT_EQ(missing.status, STATUS_READ_ERROR);
    EXPECT_TRUE(missing.events.empty());
    // A folder cannot be opened as a file on either platform, though a Linux
    // fopen would hand one out.
    const std::string folder = scratch_path("folder.dds");
    // The folder's name ends in .dds so that it passes the name test and reaches the open.
    // create_directory returns false for a folder that already exists, so a leftover one would
    // stop the test here.
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const LoadRecord from_folder = load_with(test_module(), folder);
    EXPECT_EQ(from_folder.status, STATUS_READ_ERROR);
    EXPECT_TRUE(from_folder.events.empty());
}

#if defined(_WIN32)
// `wide` in code page `page`; false when a character has no form there.
bool encode(UINT page, const std::wstring& wide, std::string& bytes) {
    BOOL lossy = FALSE;
    // Without WC_NO_BEST_FIT_CHARS Windows may put a similar character in place of a missing one,
    // and the bytes would then name another file. CP_UTF8 does not accept this flag.
    const DWORD flags = page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    // The call fails for CP_UTF8 when it is given this pointer, so it is null there and lossy
    // stays FALSE.
    BOOL* lost = page == CP_UTF8 ? nullptr : &lossy;
    // The first call only measures. With -1 as the input length the result counts the terminating
    // null, so 0 or less means failure even for an empty string.
    const int length = WideCharToMultiByte(page, flags, wide.c_str(), -1, nullptr, 0, nullptr, lost);
    if (length <= 0 || lossy) return false;
    bytes.assign(size_t(length), '\0');
    WideCharToMultiByte(page, flags, wide.c_str(), -1, bytes.data(), length, nullptr, nullptr);
    // Drops the terminating null that the conversion wrote, which std::string would otherwise keep
    // as a character of the path.
    bytes.pop_back();
    return true;
}
#endif

// The name reaches the C runtime's fopen as the host's bytes, converted by
// nothing: on Windows the process's ANSI code page says which file they name
// (so UTF-8 bytes name another file, unless that code page is UTF-8), on
// Linux they are the file system's own, UTF-8 or not.
TEST(LoadDispatch, TheNameGoesToTheRuntimeAsItsBytes) {
    const Bytes file = one_pixel_header().append(ONE_PIXEL).bytes;
    const std::filesystem::path folder = scratch_path("names");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
#if defined(_WIN32)
    for (const wchar_t* name : {L"\u00e9.dds", L"\u65e5\u672c.dds", L"a b.dds"}) {
        const std::wstring wide = (folder / name).wstring();
        // Created by its wide name, so the file on disk is named correctly whatever the code page;
        // only the load below depends on the bytes.
        std::FILE* out = _wfopen(wide.c_str(), L"wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), out), file.size());
        std::fclose(out);
        std::string ansi, utf8;
        ASSERT_TRUE(encode(CP_UTF8, wide, utf8));
        const bool fits = encode(CP_ACP, wide, ansi);
        SCOPED_TRACE(utf8 + ", code page " + std::to_string(GetACP()));
        if (fits) {
            EXPECT_EQ(load_with(test_module(), ansi).status, STATUS_OK);
        }
        if (!fits || ansi != utf8) {
            EXPECT_EQ(load_with(test_module(), utf8).status, STATUS_READ_ERROR);
        }
    }
#else
    // The third name holds a lone 0xe9 byte, which is not valid UTF-8. A loader that decoded or
    // checked the name on its way to fopen would fail on it.
    for (const char* name : {"\xc3\xa9.dds", "\xe6\x97\xa5\xe6\x9c\xac.dds", "\xe9.dds", "a b.dds"}) {
        const std::string path = folder.string() + "/" + name;
        SCOPED_TRACE(path);
        write_file_bytes(path, file);
        EXPECT_EQ(load_with(test_module(), path).status, STATUS_OK);
    }
#endif
}

TEST(LoadDispatch, ShortHeaderOrWrongMagicIsUnsupported) {
    Bytes good = one_pixel_header().bytes;
    good.insert(good.end(), ONE_PIXEL.begin(), ONE_PIXEL.end());
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes lower = good;
    // Only the magic changes and the rest of the file stays valid, so the letters' case alone must
    // cause the refusal.
    lower[0] = 'd', lower[1] = 'd', lower[2] = 's';
    Bytes reversed = good;
    reversed[0] = ' ', reversed[3] = 'D';
    const Case cases[] = {
        {"empty", {}},
        {"100 bytes", Bytes(good.begin(), good.begin() + 100)},
        {"127 bytes", Bytes(good.begin(), good.begin() + 127)},
        {"lower-case magic", lower},
        {"magic reversed", reversed},
        {"128 zero bytes", Bytes(128, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name passes the name test and the file opens, which leaves the decision to the
        // header test.
        const std::string path = scratch_path("short.dds");
        write_file_bytes(path, c.bytes);
        const LoadRecord r = load_with(test_module(), path);
        // A file too short for the 128-byte header counts as a format not read, not as a read
        // error.
        EXPECT_EQ(r.status, STATUS_UNSUPPORTED);
        EXPECT_TRUE(r.events.empty());
    }
}

// Header signatures and the kind they load as; -1: not read at all.
struct SignatureCase {
    const char* what;
    uint32_t flags, fourcc, bits, r, g, b, a;
    int32_t kind;
};

// The first three are bits of the pixel format's dwFlags. DXT1 is the four characters as a
// little-endian word, 'D' (0x44) in the lowest byte.
constexpr uint32_t FOURCC = 0x4, PAL8 = 0x20, RGB = 0x40, DXT1 = 0x31545844;

// The rows pin down which header fields count for a layout. The A8R8G8B8 masks, for example, load
// as KIND_RGBA8 at 32 bits, as KIND_RGB8 at 24 bits, where alpha is ignored, and not at all at 64,
// 12 or 0 bits. A layout added to the module may turn a -1 row into a kind.
const SignatureCase SIGNATURES[] = {
    {"FourCC ignored without its flag", RGB, DXT1, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000, KIND_RGBA8},
    {"masks ignored with the FourCC flag", FOURCC, 114, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000,
     KIND_MONO_F32},
    {"DX10 is not read", FOURCC, 0x30315844, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000, -1},
    {"lower-case dxt1 is not read", FOURCC, 0x31747864, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000, -1},
    {"unknown numeric code", FOURCC, 117, 0, 0, 0, 0, 0, -1},
    {"code 0", FOURCC, 0, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000, -1},
    {"X8R8G8B8 alpha 0", RGB, 0, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0, KIND_RGB8},
    {"X8R8G8B8 alpha 0xff00", RGB, 0, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0x0000ff00, KIND_RGB8},
    {"X8B8G8R8 alpha 0x00ffffff", RGB, 0, 32, 0x000000ff, 0x0000ff00, 0x00ff0000, 0x00ffffff, KIND_RGB8},
    {"A8R8G8B8 without the alpha flag", 0, 0, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000, KIND_RGBA8},
    {"G16R16 whatever blue and alpha hold", RGB, 0, 32, 0x0000ffff, 0xffff0000, 0x12345678, 0x9abcdef0, KIND_RGB_F32},
    {"10:10:10:2 needs its alpha mask", RGB, 0, 32, 0x000003ff, 0x000ffc00, 0x3ff00000, 0, -1},
    {"R8G8B8 whatever alpha holds", RGB, 0, 24, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000, KIND_RGB8},
    {"R5G6B5 whatever alpha holds", RGB, 0, 16, 0xf800, 0x07e0, 0x001f, 0x1234, KIND_RGB8},
    {"X1R5G5B5 alpha 0x1", RGB, 0, 16, 0x7c00, 0x03e0, 0x001f, 0x0001, KIND_RGB8},
    {"X4R4G4B4 alpha 0xff00", RGB, 0, 16, 0x0f00, 0x00f0, 0x000f, 0xff00, KIND_RGB8},
    {"A8 with the palette flag stays A8", PAL8, 0, 8, 0, 0, 0, 0xff, KIND_MONO8},
    {"R3G3B2 whatever alpha holds", RGB, 0, 8, 0xe0, 0x1c, 0x03, 0xff, KIND_RGB8},
    {"8 bits all masks 0, no palette flag", RGB, 0, 8, 0, 0, 0, 0, -1},
    {"16 bits all masks 0, no palette flag", RGB, 0, 16, 0, 0, 0, 0, -1},
    {"16 bits red in the low bits", RGB, 0, 16, 0x001f, 0x07e0, 0xf800, 0, -1},
    {"16 bits 8:8 two channels", RGB, 0, 16, 0x00ff, 0xff00, 0, 0, -1},
    {"16 bits luminance without alpha", RGB, 0, 16, 0x00ff, 0, 0, 0, -1},
    {"L8 with green and blue repeating red", RGB, 0, 8, 0xff, 0xff, 0xff, 0, -1},
    {"A8R8G8B8 masks at 24 bits", RGB, 0, 24, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000, KIND_RGB8},
    {"A8R8G8B8 masks at 64 bits", RGB, 0, 64, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000, -1},
    {"A8R8G8B8 masks at 0 bits", RGB, 0, 0, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000, -1},
    {"A8R8G8B8 masks at 12 bits", RGB, 0, 12, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000, -1},
};

TEST(LoadDispatch, SignatureDecidesTheReader) {
    for (const SignatureCase& c : SIGNATURES) {
        SCOPED_TRACE(c.what);
        DdsBuilder d = DdsBuilder::with_masks(1, 1, c.bits, c.r, c.g, c.b, c.a, c.flags);
        // Written after the builder has set flags and masks, so a row can hold a FourCC and masks
        // at once, whichever of them its flags select.
        d.put_u32(file_format::offset::fourcc, c.fourcc);
        // Sixteen bytes cover a 1 x 1 image of every row that loads, so a refusal comes from the
        // signature and not from missing pixel data.
        const LoadRecord r = load_with(test_module(), write_dds(d, Bytes(16, 0x5a)));
        EXPECT_EQ(r.violation, "");
        if (c.kind < 0) {
            EXPECT_EQ(r.status, STATUS_UNSUPPORTED);
            // The layout is chosen before the host hears of an image, so a refused signature
            // leaves no events.
            EXPECT_TRUE(r.events.empty());
        } else {
            EXPECT_EQ(r.status, STATUS_OK);
            EXPECT_EQ(r.kind, c.kind);
        }
    }
}

// The red/blue order of a FourCC-less A8R8G8B8 file whose dwFourCC says DXT1.
TEST(LoadDispatch, MaskLayoutWithAStrayFourCCReadsAsMasks) {
    DdsBuilder d = one_pixel_header();
    d.put_u32(file_format::offset::fourcc, DXT1);
    const LoadRecord r = load_with(test_module(), write_dds(d, ONE_PIXEL));
    EXPECT_EQ(r.status, STATUS_OK);
    // The file's 10 20 30 40 is blue first and the host's pixel is red first, so bytes 0 and 2
    // change places. Read as DXT1, the four bytes would not even fill one 8-byte block.
    EXPECT_EQ(first_difference({0x30, 0x20, 0x10, 0x40}, r.pixels.data(), r.pixels.size()), "");
}

}  // namespace
