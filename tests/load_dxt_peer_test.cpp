// Every DXT1 to DXT5 file among other projects' samples, read in place: the
// status, kind and size that follow from the header and the file's length,
// and the pixels against the peer's own decoding where it ships one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/file_format/file_end.h"
#include "tests/support/peer_samples.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

using namespace file_format;

namespace {

namespace fs = std::filesystem;

std::vector<PeerSample> dxt_samples(const fs::path& dir) {
    std::vector<PeerSample> samples;
    for (const PeerSample& sample : read_peer_manifest(dir)) {
        const FileLayout* layout = find_file_layout(sample.layout);
        if (layout != nullptr && layout->shape == LayoutShape::blocks) samples.push_back(sample);
    }
    return samples;
}

using Image = RgbaImage;

// A stored decoding in a DX10 file of DXGI_FORMAT_R8G8B8A8_UNORM (28), which
// the loader does not read: header, the 20-byte extension, then the pixels.
bool read_dx10_rgba8(const fs::path& path, Image& image) {
    const std::vector<unsigned char> bytes = read_file_bytes(path.string());
    constexpr size_t DATA_START = FILE_HEADER_BYTES + DX10_HEADER_BYTES;
    if (bytes.size() < DATA_START) return false;
    const Header header = read_header(bytes);
    if (header.magic != DDS_MAGIC || header.pixel_format.fourcc != FOURCC_DX10 ||
        le_read<uint32_t>(bytes, offset::dx10_format) != 28)
        return false;
    image.height = header.height;
    image.width = header.width;
    const size_t size = size_t(image.width) * image.height * 4;
    if (bytes.size() < DATA_START + size) return false;
    image.rgba.assign(bytes.begin() + DATA_START, bytes.begin() + std::ptrdiff_t(DATA_START + size));
    return true;
}

// The peer's decoding, when it is one this build can read: a DDS of plain
// RGBA8 (read by the module itself, or by hand when it has the DX10
// extension) or a PNG (native builds only).
bool reference_image(const fs::path& dir, const PeerSample& sample, Image& image) {
    const std::string& ref = sample.reference;
    if (ref.ends_with(".dds")) {
        const LoadRecord r = load_with(test_module(), (dir / ref).string());
        if (r.status == STATUS_OK && r.kind == KIND_RGBA8) {
            image = {r.width, r.height, r.pixels};
            return true;
        }
        return read_dx10_rgba8(dir / ref, image);
    }
#if defined(QV_DDS_HAVE_PNG)
    if (ref.ends_with(".png")) return read_png(dir / ref, image);
#endif
    return false;
}

// How far each peer's decoding may lie from ours. We widen 5- and 6-bit
// endpoints by truncation, floor(v * 255 / 31) and floor(v * 255 / 63), and
// interpolate with truncating division; the peers round.
struct PeerRounding {
    const char* folder;
    int colour, alpha;
};
constexpr PeerRounding PEER_ROUNDING[] = {
    // Rounded endpoints or interpolation: one step off.
    {"python-pillow-Pillow/", 1, 0},
    // Endpoints rounded to nearest and interpolants rounded: up to two steps;
    // DXT5 alpha interpolants rounded: one.
    {"RunDevelopment-dds/", 2, 1},
    {"g-truc-gli/", 2, 0},
    // Endpoints widened by a plain shift (v << 3, v << 2: 31 gives 248, not
    // 255) and DXT3 alpha by v << 4 (15 gives 240): up to 7 and 15 below ours.
    {"KDE-kimageformats/", 7, 15},
};

const PeerRounding* rounding_of(const PeerSample& sample) {
    for (const PeerRounding& peer : PEER_ROUNDING)
        if (sample.path.starts_with(peer.folder)) return &peer;
    return nullptr;
}

// References that are not a plain decoding of the stored channels.
bool reference_transforms_channels(const PeerSample& sample) {
    // The peer rebuilds a normal map from the DXT5nm channel arrangement.
    return sample.path.find("DXT5nm") != std::string::npos;
}
// DXT2 and DXT4 references have their colours divided by alpha; we deliver
// them as stored, so only fully opaque pixels agree.
bool reference_unpremultiplies(const PeerSample& sample) { return sample.layout == "DXT2" || sample.layout == "DXT4"; }

// Pixels whose channels differ by more than the peer's rounding explains.
int pixels_beyond_tolerance(const LoadRecord& ours, const Image& reference, const PeerRounding& peer,
                            bool opaque_colour_only) {
    int beyond = 0;
    for (size_t i = 0; i < reference.rgba.size(); i += 4) {
        const auto off = [&](size_t c) { return std::abs(int(ours.pixels[i + c]) - int(reference.rgba[i + c])); };
        const bool compare_colour = !opaque_colour_only || reference.rgba[i + 3] == 255;
        const bool colour_off =
            compare_colour && (off(0) > peer.colour || off(1) > peer.colour || off(2) > peer.colour);
        if (colour_off || off(3) > peer.alpha) {
            if (++beyond <= 3)
                ADD_FAILURE() << "pixel " << i / 4 << " is " << int(ours.pixels[i]) << "," << int(ours.pixels[i + 1])
                              << "," << int(ours.pixels[i + 2]) << "," << int(ours.pixels[i + 3]) << "; reference "
                              << int(reference.rgba[i]) << "," << int(reference.rgba[i + 1]) << ","
                              << int(reference.rgba[i + 2]) << "," << int(reference.rgba[i + 3]);
        }
    }
    return beyond;
}

TEST(DxtPeerSamples, LoadWithTheStatusKindAndSizeTheirLengthImplies) {
    const fs::path dir = peer_samples_dir();
    if (dir.empty()) GTEST_SKIP() << "no peer samples";
    const std::vector<PeerSample> samples = dxt_samples(dir);
    ASSERT_GT(samples.size(), 70u);
    int compared = 0;
    for (const PeerSample& sample : samples) {
        SCOPED_TRACE(sample.path);
        const fs::path file = dir / sample.path;
        const FileEnd end =
            file_end(find_file_layout(sample.layout), sample.width, sample.height, 0, fs::file_size(file));
        const bool complete = end.status == STATUS_OK;

        const LoadRecord r = load_with(test_module(), file.string());
        EXPECT_EQ(r.violation, "");
        EXPECT_EQ(r.status, end.status);
        EXPECT_EQ(r.kind, KIND_RGBA8);
        EXPECT_EQ(r.width, sample.width);
        EXPECT_EQ(r.height, sample.height);
        EXPECT_EQ(r.rows.size(), end.rows);

        const PeerRounding* peer = rounding_of(sample);
        Image reference;
        if (!complete || peer == nullptr || reference_transforms_channels(sample) ||
            !reference_image(dir, sample, reference))
            continue;
        // Cube maps come as a cross of all faces; the top-level face alone is not comparable.
        if (reference.width != r.width || reference.height != r.height) continue;
        ++compared;
        EXPECT_EQ(pixels_beyond_tolerance(r, reference, *peer, reference_unpremultiplies(sample)), 0);
    }
#if defined(QV_DDS_HAVE_PNG)
    EXPECT_GE(compared, 30);
#else
    EXPECT_GE(compared, 2);  // the stored DDS decodings only
#endif
}

}  // namespace
