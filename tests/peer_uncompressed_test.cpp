// Real files from other projects (read in place from the shared peer-sample
// folder): every one whose header names an uncompressed layout loads with the
// kind, size and status the loading rules give, and, where the peer ships a
// PNG decoding of the same surface, with its pixels. The peers' decodings are
// evidence, not the rule; where a peer decodes differently the tolerance or
// channel mapping below says which peer and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#if defined(QV_DDS_HAVE_PNG)
#include <png.h>
#endif

#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

namespace {

// The host kind of each uncompressed layout, by the manifest's layout name.
const std::map<std::string, int32_t> KIND_OF_LAYOUT = {
    {"A8R8G8B8", KIND_RGBA8},       {"X8R8G8B8", KIND_RGB8},        {"A8B8G8R8", KIND_RGBA8},
    {"X8B8G8R8", KIND_RGB8},        {"G16R16", KIND_RGB_F32},       {"A2B10G10R10", KIND_RGBA_F32},
    {"A2R10G10B10", KIND_RGBA_F32}, {"R8G8B8", KIND_RGB8},          {"24-bit red-first", KIND_RGB8},
    {"R5G6B5", KIND_RGB8},          {"A1R5G5B5", KIND_RGBA8},       {"X1R5G5B5", KIND_RGB8},
    {"A4R4G4B4", KIND_RGBA8},       {"X4R4G4B4", KIND_RGB8},        {"A8L8", KIND_RGBA8},
    {"L16", KIND_MONO_F32},         {"A8R3G3B2", KIND_RGBA8},       {"A8", KIND_MONO8},
    {"L8", KIND_MONO8},             {"R3G3B2", KIND_RGB8},          {"A4L4", KIND_RGBA8},
    {"FourCC 36", KIND_RGBA_F32},   {"FourCC 111", KIND_MONO_F32},  {"FourCC 112", KIND_RGB_F32},
    {"FourCC 113", KIND_RGBA_F32},  {"FourCC 114", KIND_MONO_F32},  {"FourCC 115", KIND_RGB_F32},
    {"FourCC 116", KIND_RGBA_F32},
};

const uint32_t FILE_BYTES[] = {4, 4, 4, 4, 4, 4, 4, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 8, 2, 4, 8, 4, 8, 16};
uint32_t file_bytes_of(const std::string& layout) {
    static const char* const order[] = {"A8R8G8B8", "X8R8G8B8", "A8B8G8R8", "X8B8G8R8", "G16R16", "A2B10G10R10",
                                        "A2R10G10B10", "R8G8B8", "24-bit red-first", "R5G6B5", "A1R5G5B5", "X1R5G5B5",
                                        "A4R4G4B4", "X4R4G4B4", "A8L8", "L16", "A8R3G3B2", "A8", "L8", "R3G3B2", "A4L4",
                                        "FourCC 36", "FourCC 111", "FourCC 112", "FourCC 113", "FourCC 114",
                                        "FourCC 115", "FourCC 116"};
    for (size_t i = 0; i < std::size(order); ++i)
        if (layout == order[i]) return FILE_BYTES[i];
    return 0;
}

// Files whose header, read by the loading rules, names another layout than
// the manifest's flag-aware reading does.
struct Override {
    const char* path;
    const char* layout;  // as the rules read it; empty: no layout at all
    const char* why;
};
const Override OVERRIDES[] = {
    {"python-pillow-Pillow/uncompressed_la.dds", "", "green and blue masks repeat the red mask: not A8L8"},
    {"AcademySoftwareFoundation-OpenImageIO-images/dds_l8.dds", "", "green and blue masks repeat the red mask: not L8"},
    {"AcademySoftwareFoundation-OpenImageIO-images/dds_l8a8.dds", "", "green and blue masks repeat the red mask"},
    {"python-pillow-Pillow/palette.dds", "R8G8B8", "palette flag with 24 bits and RGB masks: the masks decide"},
};

struct SampleRow {
    std::string path, layout, reference, notes;
    uint32_t width = 0, height = 0;
    uint64_t file_size = 0;
};

std::vector<SampleRow> manifest_rows(const std::filesystem::path& dir) {
    std::ifstream in(dir / "MANIFEST.tsv");
    std::string line;
    std::getline(in, line);
    std::vector<std::string> names;
    for (std::stringstream header(line); std::getline(header, line, '\t');) names.push_back(line);
    auto column = [&](const char* name) { return size_t(std::find(names.begin(), names.end(), name) - names.begin()); };
    const size_t path = column("path"), layout = column("layout"), reference = column("reference"),
                 width = column("width"), height = column("height"), size = column("file_size"), notes = column("notes");
    std::vector<SampleRow> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        cells.resize(names.size());
        SampleRow row{cells[path], cells[layout], cells[reference], cells[notes]};
        for (const Override& o : OVERRIDES)
            if (row.path == o.path) row.layout = o.layout;
        if (!row.layout.empty() && !KIND_OF_LAYOUT.count(row.layout)) continue;
        row.width = uint32_t(std::stoul(cells[width]));
        row.height = uint32_t(std::stoul(cells[height]));
        row.file_size = std::stoull(cells[size]);
        rows.push_back(row);
    }
    return rows;
}

#if defined(QV_DDS_HAVE_PNG)
// A PNG's samples as 8-bit R, G, B, A, with no gamma or colour transform.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

bool read_png(const std::string& path, Picture& picture) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    picture.width = png_get_image_width(png, info);
    picture.height = png_get_image_height(png, info);
    picture.rgba.assign(size_t(picture.width) * picture.height * 4, 0);
    for (uint32_t y = 0; y < picture.height; ++y) rows.push_back(picture.rgba.data() + size_t(y) * picture.width * 4);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

// Our pixel as four values on the 0..255 scale, floats clamped first.
std::array<double, 4> as_rgba(const LoadRecord& r, size_t pixel) {
    const uint8_t* p = r.pixels.data() + pixel * kind_bytes_per_pixel[r.kind];
    auto f = [&](int i) {
        float v;
        std::memcpy(&v, p + 4 * i, 4);
        return std::clamp(double(v), 0.0, 1.0) * 255.0;
    };
    switch (r.kind) {
    case KIND_RGB8: return {double(p[0]), double(p[1]), double(p[2]), 255.0};
    case KIND_RGBA8: return {double(p[0]), double(p[1]), double(p[2]), double(p[3])};
    case KIND_MONO8: return {double(p[0]), double(p[0]), double(p[0]), 255.0};
    case KIND_MONO_F32: return {f(0), f(0), f(0), 255.0};
    case KIND_RGB_F32: return {f(0), f(1), f(2), 255.0};
    default: return {f(0), f(1), f(2), f(3)};
    }
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// How the peer lays out what we deliver, and how far its rounding may differ.
struct Comparison {
    std::array<int, 4> source{0, 1, 2, 3};  // our channel for each reference channel; -1: expect 0
    double tolerance = 0;                    // on the 0..255 scale
    bool clears_transparent = false;         // the peer stores colour 0 under alpha 0
    const char* why = "8-bit channels: exact";
};

Comparison comparison_for(const SampleRow& row, int32_t kind) {
    Comparison c;
    const bool rundev = contains(row.path, "RunDevelopment-dds/");
    const bool kde = contains(row.path, "KDE-kimageformats/");
    if (kind == KIND_MONO_F32 || kind == KIND_RGB_F32 || kind == KIND_RGBA_F32) {
        c.tolerance = 1.0;
        c.why = "float channels stored by the peer in 8 bits, rounded or truncated";
    }
    if (rundev && (row.layout == "R5G6B5" || row.layout == "A1R5G5B5" || row.layout == "X1R5G5B5")) {
        c.tolerance = 1.0;
        c.why = "this peer widens 5/6-bit channels by rounding, we truncate";
    }
    if (rundev && row.layout == "A8") {
        c.source = {-1, -1, -1, 0};
        c.why = "this peer stores alpha-only files as black with that alpha";
    }
    if (rundev && row.layout == "A8L8") {
        c.source = {0, 3, -1, 255};
        c.why = "this peer stores the two channels as red and green";
    }
    if (kde && (row.layout == "FourCC 113" || row.layout == "FourCC 116")) {
        c.clears_transparent = true;
        c.why = "this peer stores black under fully transparent half and float pixels";
    }
    if (kde && kind == KIND_MONO_F32) {
        c.source = {0, -1, -1, 3};
        c.why = "this peer stores one-channel floats as red";
    }
    return c;
}

std::string compare_with_reference(const SampleRow& row, const LoadRecord& r, const Picture& ref,
                                   const Comparison& c) {
    for (size_t i = 0; i < size_t(r.width) * r.height; ++i) {
        const std::array<double, 4> ours = as_rgba(r, i);
        for (size_t ch = 0; ch < 4; ++ch) {
            const int from = c.source[ch];
            double want = from < 0 ? 0.0 : from == 255 ? 255.0 : ours[size_t(from)];
            if (c.clears_transparent && ch < 3 && ours[3] == 0.0) want = 0.0;
            const double have = ref.rgba[i * 4 + ch];
            if (std::abs(want - have) > c.tolerance)
                return row.path + ": pixel " + std::to_string(i) + " channel " + std::to_string(ch) + " reference " +
                       std::to_string(have) + ", ours " + std::to_string(want) + " (" + c.why + ")";
        }
    }
    return {};
}
#endif

TEST(PeerSamples, UncompressedFilesLoadAsTheRulesSay) {
    const std::filesystem::path dir = peer_samples_dir();
    if (dir.empty()) GTEST_SKIP() << "peer samples not present";
    int loaded = 0, compared = 0;
    for (const SampleRow& row : manifest_rows(dir)) {
        SCOPED_TRACE(row.path);
        LoadOptions options;
        const LoadRecord r = load_with(test_module(), (dir / row.path).string(), options);
        EXPECT_EQ(r.violation, "");
        if (row.layout.empty()) {
            EXPECT_EQ(r.status, STATUS_UNSUPPORTED);
            EXPECT_TRUE(r.events.empty());
            continue;
        }
        ++loaded;
        const int32_t kind = KIND_OF_LAYOUT.at(row.layout);
        // Rows the file holds completely; a shorter file ends in a read error.
        const uint64_t row_bytes = uint64_t(row.width) * file_bytes_of(row.layout);
        const uint64_t complete = row_bytes ? std::min<uint64_t>(row.height, (row.file_size - 128) / row_bytes) : row.height;
        EXPECT_EQ(r.kind, kind);
        EXPECT_EQ(r.width, row.width);
        EXPECT_EQ(r.height, row.height);
        EXPECT_EQ(r.rows.size(), complete);
        EXPECT_EQ(r.status, complete == row.height ? STATUS_OK : STATUS_READ_ERROR);
#if defined(QV_DDS_HAVE_PNG)
        if (r.status != STATUS_OK || row.reference.size() < 4 || row.reference.substr(row.reference.size() - 4) != ".png")
            continue;
        Picture ref;
        ASSERT_TRUE(read_png((dir / row.reference).string(), ref)) << row.reference;
        if (ref.width != r.width || ref.height != r.height) continue;  // cube maps: a cross of six faces
        ++compared;
        EXPECT_EQ(compare_with_reference(row, r, ref, comparison_for(row, kind)), "");
#endif
    }
    EXPECT_GT(loaded, 100);
    RecordProperty("compared_with_reference", compared);
}

}  // namespace
