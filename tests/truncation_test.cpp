// Every prefix of a file is a file too: cut after n bytes, a load must deliver
// the rows that are whole before the cut and then report STATUS_READ_ERROR; a
// cut inside the header gives STATUS_UNSUPPORTED and one inside a palette
// STATUS_FAILED, both without a sink. Run over a file of every layout, built
// here, and over small real files from other projects, read in place.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/sample_files.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

namespace {

// Loads every prefix of `file`; returns the number of cut points tried.
size_t check_every_cut(const std::string& name, const std::vector<unsigned char>& file, const SampleLayout& layout,
                       uint32_t width, uint32_t height, uint32_t palette_length, uint64_t data_start) {
    const std::string path = scratch_path(name + ".dds");
    write_file_bytes(path, file);
    const LoadRecord whole = load_with(test_module(), path);
    EXPECT_EQ(whole.violation, "") << name;
    EXPECT_EQ(whole.status, outcome_of_cut(layout, width, height, palette_length, file.size()).status) << name;
    for (size_t n = 0; n <= file.size(); ++n) {
        write_file_bytes(path, std::vector<unsigned char>(file.begin(), file.begin() + std::ptrdiff_t(n)));
        const LoadRecord cut = load_with(test_module(), path);
        const CutOutcome want = outcome_of_cut(layout, width, height, palette_length, n);
        const std::string wrong = cut_mismatch(cut, want, whole, file, layout, data_start);
        if (!wrong.empty()) {
            ADD_FAILURE() << name << " cut after " << n << " of " << file.size() << " bytes: " << wrong;
            return n;
        }
    }
    return file.size() + 1;
}

TEST(Truncation, EveryPrefixOfAFileOfEveryLayout) {
    size_t points = 0;
    for (const SampleFile& s : own_samples())
        points += check_every_cut(s.name, s.bytes, *s.layout, s.width, s.height, s.palette_length, s.data_start());
    std::printf("[ truncation ] %zu cut points over %zu files\n", points, own_samples().size());
}

uint32_t u32_at(const std::vector<unsigned char>& b, size_t offset) {
    return uint32_t(b[offset]) | uint32_t(b[offset + 1]) << 8 | uint32_t(b[offset + 2]) << 16 |
           uint32_t(b[offset + 3]) << 24;
}

// The manifest's names for the layouts, as in the table of sample layouts.
const SampleLayout* layout_named_in_manifest(const std::string& name) {
    static const std::map<std::string, std::string> fourcc_names = {
        {"FourCC 36", "A16B16G16R16"}, {"FourCC 111", "R16F"}, {"FourCC 112", "G16R16F"},
        {"FourCC 113", "A16B16G16R16F"}, {"FourCC 114", "R32F"}, {"FourCC 115", "G32R32F"},
        {"FourCC 116", "A32B32G32R32F"}, {"24-bit red-first", "B8G8R8"}};
    const auto renamed = fourcc_names.find(name);
    const std::string wanted = renamed != fourcc_names.end() ? renamed->second : name;
    for (const SampleLayout& row : sample_layouts())
        if (wanted == row.name) return &row;
    return nullptr;
}

// Whether the header carries the layout's signature. A peer's name for a
// layout is its own reading: some write masks that these rules do not accept
// (luminance with the red mask repeated in green and blue), and those are
// left to the dispatch tests.
bool header_names_layout(const std::vector<unsigned char>& b, const SampleLayout& layout) {
    const uint32_t flags = u32_at(b, 80);
    if (layout.fourcc != 0) return (flags & 0x4) && u32_at(b, 84) == layout.fourcc;
    if (flags & 0x4) return false;
    if (layout.shape == SampleShape::palette && !(flags & 0x20)) return false;
    const std::string name = layout.name;
    // The X layouts take any alpha mask but that of their A twin.
    static const std::map<std::string, uint32_t> twin_alpha = {
        {"X8R8G8B8", 0xff000000}, {"X8B8G8R8", 0xff000000}, {"X1R5G5B5", 0x8000}, {"X4R4G4B4", 0xf000}};
    const bool alpha_not_compared =
        name == "R8G8B8" || name == "B8G8R8" || name == "R5G6B5" || name == "R3G3B2" || name == "G16R16";
    const uint32_t alpha = u32_at(b, 104);
    const auto twin = twin_alpha.find(name);
    const bool alpha_fits = twin != twin_alpha.end() ? alpha != twin->second
                                                     : alpha_not_compared || alpha == layout.a;
    return u32_at(b, 88) == layout.bits && u32_at(b, 92) == layout.r && u32_at(b, 96) == layout.g &&
           (name == "G16R16" || u32_at(b, 100) == layout.b) && alpha_fits;
}

TEST(Truncation, EveryPrefixOfSmallPeerSamples) {
    const auto dir = peer_samples_dir();
    if (dir.empty()) GTEST_SKIP() << "no peer samples";
    std::ifstream manifest(dir / "MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line);
    // The smallest file of each layout, up to 1200 bytes: every cut of it.
    std::map<std::string, std::pair<size_t, std::string>> smallest;
    while (std::getline(manifest, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        if (f.size() < 18 || layout_named_in_manifest(f[14]) == nullptr) continue;
        const size_t size = std::stoul(f[17]);
        if (size > 1200 || size < 128) continue;
        if (!header_names_layout(read_file_bytes((dir / f[0]).string()), *layout_named_in_manifest(f[14]))) continue;
        auto& best = smallest[f[14]];
        if (best.second.empty() || size < best.first) best = {size, f[0]};
    }
    size_t points = 0;
    for (const auto& [layout_name, file] : smallest) {
        const std::vector<unsigned char> bytes = read_file_bytes((dir / file.second).string());
        ASSERT_GE(bytes.size(), 128u) << file.second;
        const SampleLayout& layout = *layout_named_in_manifest(layout_name);
        const uint32_t length = layout.shape == SampleShape::palette ? u32_at(bytes, 20) : 0;
        points += check_every_cut(layout_name, bytes, layout, u32_at(bytes, 16), u32_at(bytes, 12), length,
                                  128 + uint64_t(length));
    }
    std::printf("[ truncation ] %zu cut points over %zu peer samples\n", points, smallest.size());
}

}  // namespace
