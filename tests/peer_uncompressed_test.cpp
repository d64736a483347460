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

#include "tools/file_format/file_end.h"
#include "tests/support/peer_samples.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

using namespace file_format;

namespace {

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

// The manifest's rows of uncompressed layouts (with the overrides applied),
// and those the rules read as no layout at all (layout empty).
std::vector<PeerSample> uncompressed_samples(const std::filesystem::path& dir) {
    std::vector<PeerSample> rows;
    for (PeerSample row : read_peer_manifest(dir)) {
        for (const Override& o : OVERRIDES)
            if (row.path == o.path) row.layout = o.layout;
        const FileLayout* layout = find_file_layout(row.layout);
        if (!row.layout.empty() && (layout == nullptr || layout->shape != LayoutShape::rows)) continue;
        rows.push_back(row);
    }
    return rows;
}

#if defined(QV_DDS_HAVE_PNG)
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
    double tolerance = 0;                   // on the 0..255 scale
    bool clears_transparent = false;        // the peer stores colour 0 under alpha 0
    const char* why = "8-bit channels: exact";
};

Comparison comparison_for(const PeerSample& row, int32_t kind) {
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

std::string compare_with_reference(const PeerSample& row, const LoadRecord& r, const RgbaImage& ref,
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
    for (const PeerSample& row : uncompressed_samples(dir)) {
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
        const FileLayout& layout = *find_file_layout(row.layout);
        const int32_t kind = layout.kind;
        // Rows the file holds completely; a shorter file ends in a read error.
        const FileEnd end = file_end(&layout, row.width, row.height, 0, row.file_size);
        EXPECT_EQ(r.kind, kind);
        EXPECT_EQ(r.width, row.width);
        EXPECT_EQ(r.height, row.height);
        EXPECT_EQ(r.rows.size(), end.rows);
        EXPECT_EQ(r.status, end.status);
#if defined(QV_DDS_HAVE_PNG)
        if (r.status != STATUS_OK || row.reference.size() < 4 ||
            row.reference.substr(row.reference.size() - 4) != ".png")
            continue;
        RgbaImage ref;
        ASSERT_TRUE(read_png(dir / row.reference, ref)) << row.reference;
        if (ref.width != r.width || ref.height != r.height) continue;  // cube maps: a cross of six faces
        ++compared;
        EXPECT_EQ(compare_with_reference(row, r, ref, comparison_for(row, kind)), "");
#endif
    }
    EXPECT_GT(loaded, 100);
    RecordProperty("compared_with_reference", compared);
}

}  // namespace
