// Every prefix of a file is a file too: cut after n bytes, a load must deliver
// the rows that are whole before the cut and then report STATUS_READ_ERROR; a
// cut inside the header gives STATUS_UNSUPPORTED and one inside a palette
// STATUS_FAILED, both without a sink. Run over a file of every layout, built
// here, and over small real files from other projects, read in place.
#include <gtest/gtest.h>

#include <map>

#include "tests/support/peer_samples.h"
#include "tests/support/sample_files.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

using namespace file_format;

namespace {

// Loads every prefix of `file`; returns the number of cut points tried.
size_t check_every_cut(const std::string& name, const std::vector<unsigned char>& file, const FileLayout& layout,
                       uint32_t width, uint32_t height, uint32_t palette_length, uint64_t data_start) {
    const std::string path = scratch_path(name + ".dds");
    write_file_bytes(path, file);
    const LoadRecord whole = load_with(test_module(), path);
    EXPECT_EQ(whole.violation, "") << name;
    EXPECT_EQ(whole.status, file_format::file_end(&layout, width, height, palette_length, file.size()).status) << name;
    for (size_t n = 0; n <= file.size(); ++n) {
        write_file_bytes(path, std::vector<unsigned char>(file.begin(), file.begin() + std::ptrdiff_t(n)));
        const LoadRecord cut = load_with(test_module(), path);
        const FileEnd want = file_format::file_end(&layout, width, height, palette_length, n);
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

TEST(Truncation, EveryPrefixOfSmallPeerSamples) {
    const auto dir = peer_samples_dir();
    if (dir.empty()) GTEST_SKIP() << "no peer samples";
    // The smallest file of each layout, up to 1200 bytes: every cut of it. A
    // peer's name for a layout is its own reading: some write masks that these
    // rules do not accept (luminance with the red mask repeated in green and
    // blue), and those are left to the dispatch tests.
    std::map<std::string, std::pair<uint64_t, std::string>> smallest;
    for (const PeerSample& sample : read_peer_manifest(dir)) {
        const FileLayout* layout = find_file_layout(sample.layout);
        if (layout == nullptr || sample.file_size > 1200 || sample.file_size < 128) continue;
        const std::vector<unsigned char> bytes = read_file_bytes((dir / sample.path).string());
        if (bytes.size() < 128 || layout_of_header(bytes) != layout) continue;
        auto& best = smallest[layout->name];
        if (best.second.empty() || sample.file_size < best.first) best = {sample.file_size, sample.path};
    }
    size_t points = 0;
    for (const auto& [layout_name, file] : smallest) {
        const std::vector<unsigned char> bytes = read_file_bytes((dir / file.second).string());
        ASSERT_GE(bytes.size(), 128u) << file.second;
        const FileLayout& layout = layout_named(layout_name);
        const Header header = read_header(bytes);
        const uint32_t length = layout.shape == LayoutShape::palette ? header.pitch_or_linear_size : 0;
        points += check_every_cut(layout_name, bytes, layout, header.width, header.height, length,
                                  FILE_HEADER_BYTES + uint64_t(length));
    }
    std::printf("[ truncation ] %zu cut points over %zu peer samples\n", points, smallest.size());
}

}  // namespace
