// How a load ends when the host or the file stops it, for every layout shape
// (row conversion, block decoding, palette): no sink, a refused row, a finish
// that returns another status, and a file cut inside a row. One table of
// cases over files of every shape; the calls the host sees are checked by
// the checking host, the outcome here against the rules.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "tests/support/sample_files.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

using namespace file_format;

namespace {

// Converting and pass-through layouts of every pixel size, each block
// variant, and the palette readers (P8 with and without alpha, A8P8).
std::vector<SampleFile> shape_files() {
    std::vector<SampleFile> files;
    for (const char* name : {"A8R8G8B8", "A8B8G8R8", "R8G8B8", "R5G6B5", "L8", "A16B16G16R16F", "A32B32G32R32F"})
        files.push_back(make_sample(file_format::layout_named(name), 3, 10));
    for (const char* name : {"DXT1", "DXT3", "DXT5"})
        files.push_back(make_sample(file_format::layout_named(name), 16, 16));
    files.push_back(make_sample(file_format::layout_named("P8"), 3, 10, 1024));
    files.push_back(make_sample(file_format::layout_named("P8"), 3, 10, 1024, 7));
    files.push_back(make_sample(file_format::layout_named("A8P8"), 3, 10, 64));
    return files;
}

struct SinkCase {
    const char* what;
    bool give_no_sink;
    int64_t refuse_row;
    std::optional<int32_t> finish_result;
    double keep_fraction;  // of the pixel data; the cut lands inside a row (block row)
};

constexpr int64_t NONE = INT64_MAX;
const SinkCase SINK_CASES[] = {
    {"no sink", true, NONE, {}, 1.0},
    {"row 0 refused", false, 0, {}, 1.0},
    {"row 3 refused", false, 3, {}, 1.0},
    {"row 5 refused in a cut file", false, 5, {}, 0.6},  // the cut lies behind the refusal
    {"last row refused", false, 9, {}, 1.0},
    {"finish returns 7", false, NONE, 7, 1.0},
    {"finish returns failure over success", false, NONE, STATUS_FAILED, 1.0},
    {"finish returns success over a read error", false, NONE, STATUS_OK, 0.6},
    {"finish returns -3 over a read error", false, NONE, -3, 0.6},
    {"file cut inside a row", false, NONE, {}, 0.55},
    {"file cut in the first row", false, NONE, {}, 0.05},
};

std::string write_cut(const SampleFile& s, double keep_fraction, size_t& size) {
    const uint64_t data = s.bytes.size() - s.data_start();
    size = size_t(s.data_start() + uint64_t(double(data) * keep_fraction));
    const std::string path = scratch_path(s.name + ".dds");
    write_file_bytes(path, std::vector<unsigned char>(s.bytes.begin(), s.bytes.begin() + std::ptrdiff_t(size)));
    return path;
}

TEST(LoadSinkFailures, EveryCaseOverEveryLayoutShape) {
    for (const SampleFile& s : shape_files()) {
        size_t whole_size = 0;
        const LoadRecord whole = load_with(test_module(), write_cut(s, 1.0, whole_size));
        ASSERT_EQ(whole.status, STATUS_OK) << s.name;
        for (const SinkCase& c : SINK_CASES) {
            SCOPED_TRACE(s.name + ": " + c.what);
            LoadOptions options;
            options.give_no_sink = c.give_no_sink;
            options.refuse_row = c.refuse_row;
            options.finish_result = c.finish_result;
            size_t size = 0;
            const std::string path = write_cut(s, c.keep_fraction, size);
            const LoadRecord r = load_with(test_module(), path, options);
            const FileEnd file = file_end_of(s, size);
            ASSERT_TRUE(file.sink);
            EXPECT_EQ(r.violation, "");
            EXPECT_EQ(r.entry_result, 0);
            if (c.give_no_sink) {
                EXPECT_EQ(r.status, STATUS_FAILED);
                ASSERT_EQ(r.events.size(), 1u);
                EXPECT_EQ(r.events[0].call, HostCall::create_sink);
                continue;
            }
            EXPECT_EQ(r.kind, whole.kind);
            const bool refused = c.refuse_row < int64_t(file.rows);
            // Refused: that row was the last; otherwise every row the file holds.
            const uint64_t rows = refused ? uint64_t(c.refuse_row) + 1 : file.rows;
            const int32_t passed = refused ? STATUS_FAILED : file.status;
            EXPECT_EQ(r.rows.size(), rows);
            EXPECT_EQ(r.finish_argument, passed);
            EXPECT_EQ(r.status, c.finish_result.value_or(passed));
            ASSERT_FALSE(r.events.empty());
            EXPECT_EQ(r.events.back().call, HostCall::release_sink);
            // The rows that arrive are those of the whole file.
            if (!refused) {
                const FileEnd want{true, c.finish_result.value_or(passed), rows, s.data_start()};
                EXPECT_EQ(cut_mismatch(r, want, whole, s.bytes, *s.layout, s.data_start()), "");
            }
            for (uint32_t row = 0; row < r.rows.size() && row < whole.rows.size(); ++row)
                ASSERT_EQ(std::memcmp(r.row(row), whole.row(row), r.row_bytes()), 0) << "row " << row;
        }
    }
}

}  // namespace
