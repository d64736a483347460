// The largest images the size rules allow, and just beyond: sides up to
// 2^31 - 1, and the file row and the host row together below 2^32 bytes.
// Within the limits the loader must ask for the rows the rules give, and for
// little more (the test fails that allocation, so nothing large is ever held);
// beyond them it must refuse before allocating.
// And memory must not grow with the height: one row, however many rows.
#include <gtest/gtest.h>

#include "tests/faults/fault_control.h"
#include "tests/support/sample_files.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

using namespace file_format;

namespace {

constexpr uint64_t MAX_SIDE = 0x7fffffff;
constexpr uint64_t MAX_ROWS = 0xffffffff;  // file row and host row together

// A reader may align its rows and space them apart in its buffer. For rows of
// this size that is a small fraction, never a second row.
uint64_t rows_and_spacing(uint64_t row_bytes) { return row_bytes + row_bytes / 1000; }

struct LimitCase {
    const char* layout;
    uint64_t width, height;
    bool within;
    uint64_t least_bytes;  // within: the file row at least (a reader may convert in place)
    uint64_t rule_bytes;   // within: file row plus host row, the most it may ask for
};

std::ostream& operator<<(std::ostream& out, const LimitCase& c) {
    return out << c.layout << " " << c.width << "x" << c.height << (c.within ? " within" : " beyond");
}

// Beyond the limits means a side over 2^31 - 1, or rows of 2^32 bytes or more
// even for a reader that keeps just one row (the wider of file and host).
const LimitCase LIMIT_CASES[] = {
    // one byte per pixel, passed through: the side limit decides
    {"L8", MAX_SIDE, 1, true, MAX_SIDE, MAX_SIDE},
    {"L8", MAX_SIDE + 1, 1, false, 0, 0},
    {"L8", 1, MAX_SIDE, true, 1, 1},
    {"L8", 1, MAX_SIDE + 1, false, 0, 0},
    {"L8", 0xffffffff, 0xffffffff, false, 0, 0},
    // converting or passing through wide pixels: the buffer limit decides
    {"A8R8G8B8", (uint64_t(1) << 29) - 1024, 1, true, ((uint64_t(1) << 29) - 1024) * 4,
     ((uint64_t(1) << 29) - 1024) * 8},
    {"A8R8G8B8", uint64_t(1) << 30, 1, false, 0, 0},
    {"A32B32G32R32F", (uint64_t(1) << 28) - 4, 1, true, ((uint64_t(1) << 28) - 4) * 16, ((uint64_t(1) << 28) - 4) * 16},
    // one region of 2^32 - 16 bytes: within, however the region is padded
    {"A32B32G32R32F", (uint64_t(1) << 28) - 1, 1, true, ((uint64_t(1) << 28) - 1) * 16, ((uint64_t(1) << 28) - 1) * 16},
    {"A32B32G32R32F", uint64_t(1) << 28, 1, false, 0, 0},
    {"A16B16G16R16", 178956000, 1, true, 178956000ull * 16, 178956000ull * 24},  // 2^32 - 23296
    {"A16B16G16R16", uint64_t(1) << 28, 1, false, 0, 0},
    // blocks: a block row plus four RGBA8 rows of whole blocks
    {"DXT1", 4 * 59652000ull, 4, true, 59652000ull * 8, 59652000ull * (8 + 64)},
    {"DXT1", uint64_t(1) << 28, 4, false, 0, 0},
    {"DXT5", 4 * 53687000ull, 4, true, 53687000ull * 16, 53687000ull * (16 + 64)},
    {"DXT5", uint64_t(1) << 28, 4, false, 0, 0},
    {"DXT5", 4, MAX_SIDE, true, 16, 80},
    {"DXT5", 4, MAX_SIDE + 1, false, 0, 0},
    // palettes: index rows; index and alpha rows with RGBA8 rows
    {"P8", MAX_SIDE, 1, true, MAX_SIDE, MAX_SIDE},
    {"A8P8", 715827000, 1, true, 715827000ull * 4, 715827000ull * 6},
    {"A8P8", uint64_t(1) << 30, 1, false, 0, 0},
    // the limit is on the rows alone: 6 bytes a pixel up to the last byte
    {"A8P8", MAX_ROWS / 6, 1, true, MAX_ROWS / 6 * 2, MAX_ROWS / 6 * 6},
    {"A8P8", MAX_ROWS / 6 + 1, 1, false, 0, 0},
};

class Limits : public ::testing::TestWithParam<LimitCase> {};

constexpr int64_t SMALL = int64_t(1) << 20;  // row buffers above this are asked for, never held

TEST_P(Limits, WithinAllocatesWhatTheRulesSayAndBeyondAllocatesNothing) {
    const LimitCase& c = GetParam();
    const FileLayout& layout = file_format::layout_named(c.layout);
    const DdsBuilder d = DdsBuilder::of_layout(layout, uint32_t(c.width), uint32_t(c.height));
    const std::string path = d.write("limit.dds");  // a header and nothing more
    reset_faults().fail_allocations_over = SMALL;
    LoadOptions quiet;
    quiet.keep_pixels = false;
    const LoadRecord r = load_with(test_module(), path, quiet);
    EXPECT_EQ(r.violation, "");
    EXPECT_EQ(faults().live_allocations, 0);
    const uint64_t largest = uint64_t(faults().largest_allocation);
    if (c.within && c.rule_bytes > uint64_t(SMALL)) {
        // Asked for, refused here: a failed allocation, before any sink.
        EXPECT_EQ(r.status, STATUS_FAILED);
        EXPECT_EQ(r.count(HostCall::create_sink), 0);
        EXPECT_GE(largest, c.least_bytes);
        EXPECT_LE(largest, rows_and_spacing(c.rule_bytes));
    } else if (c.within) {
        // A small buffer: the load goes ahead and finds no rows.
        EXPECT_EQ(r.status, STATUS_READ_ERROR);
        EXPECT_EQ(r.count(HostCall::create_sink), 1);
        EXPECT_TRUE(r.rows.empty());
    } else {
        EXPECT_EQ(r.status, STATUS_FAILED);
        EXPECT_EQ(r.count(HostCall::create_sink), 0);
        EXPECT_LE(largest, uint64_t(SMALL)) << "refused before a row buffer is asked for";
    }
}

INSTANTIATE_TEST_SUITE_P(Headers, Limits, ::testing::ValuesIn(LIMIT_CASES));

// A million rows of one pixel: one row buffer, whatever the height.
TEST(Limits, MemoryDoesNotGrowWithTheHeight) {
    constexpr uint32_t height = 1000000;
    // The row buffer is checked at a width of whole 64-byte lines, where it is
    // the file row and the host row the rules give.
    constexpr uint32_t tight_width = 1024;
    struct Tall {
        const char* layout;
        uint64_t row_bytes;  // file row and host row at tight_width
    };
    for (const Tall t : {Tall{"A8", tight_width * (1 + 1)}, Tall{"A8R8G8B8", tight_width * (4 + 4)},
                         Tall{"DXT1", tight_width / 4 * (8 + 4 * 16)}}) {
        int64_t allocations[2] = {}, largest[2] = {};
        for (int i = 0; i < 2; ++i) {
            const SampleFile s = make_sample(file_format::layout_named(t.layout), 1, i == 0 ? 1000 : height);
            const std::string path = scratch_path(s.name + ".dds");
            write_file_bytes(path, s.bytes);
            reset_faults();
            LoadOptions quiet;
            quiet.keep_events = false;
            const LoadRecord r = load_with(test_module(), path, quiet);
            EXPECT_EQ(r.status, STATUS_OK) << t.layout;
            EXPECT_EQ(r.rows.size(), s.height) << t.layout;
            EXPECT_EQ(faults().live_allocations, 0) << t.layout;
            allocations[i] = faults().allocations;
            largest[i] = faults().largest_allocation;
        }
        EXPECT_EQ(allocations[0], allocations[1]) << t.layout;
        EXPECT_EQ(largest[0], largest[1]) << t.layout;
        EXPECT_LE(largest[1], SMALL) << t.layout;
        // The row buffer itself stays within the rules: fail everything above it.
        const SampleFile s = make_sample(file_format::layout_named(t.layout), tight_width, 1000);
        const std::string path = scratch_path(s.name + ".dds");
        write_file_bytes(path, s.bytes);
        reset_faults().fail_allocations_over = int64_t(t.row_bytes);
        const LoadRecord tight = load_with(test_module(), path);
        EXPECT_EQ(tight.status, STATUS_OK) << t.layout << ": a row buffer within " << t.row_bytes << " bytes";
    }
    // The saver: the same allocations for a thousand rows as for a million.
    for (int32_t kind : {KIND_MONO8, KIND_RGBA8, KIND_RGB_F32}) {
        int64_t allocations[2] = {}, largest[2] = {};
        for (int i = 0; i < 2; ++i) {
            const uint32_t rows = i == 0 ? 1000 : height;
            reset_faults();
            const std::vector<uint8_t> pixel(16, 7);
            const SaveRecord r = save_with(test_module(), scratch_path("tall.dds"), kind, [&](ImageSink& sink) {
                sink_set_size(sink, 1, rows);
                for (int32_t row = 0; row < int32_t(rows); ++row) sink_put_row(sink, row, pixel.data());
            });
            EXPECT_EQ(r.status, STATUS_OK) << "kind " << kind;
            EXPECT_EQ(faults().live_allocations, 0) << "kind " << kind;
            allocations[i] = faults().allocations;
            largest[i] = faults().largest_allocation;
        }
        EXPECT_EQ(allocations[0], allocations[1]) << "kind " << kind;
        EXPECT_EQ(largest[0], largest[1]) << "kind " << kind;
        EXPECT_LE(largest[1], int64_t(1) << 20) << "kind " << kind;
    }
}

// A row size that does not fit in 32 bits is never asked for; one that fits is
// asked for exactly (and refused here, so nothing large is held).
TEST(Limits, SaverRowBuffersStayBelowFourGibibytes) {
    struct Wide {
        int32_t kind;
        uint32_t width;
        uint64_t rule_bytes;  // 0: must not be asked for
    };
    for (const Wide w : {Wide{KIND_RGB_F32, (1u << 28) - 1, ((uint64_t(1) << 28) - 1) * 16},
                         Wide{KIND_RGB_F32, 1u << 28, 0}, Wide{KIND_RGBA8, 0xffffffff, 0},
                         Wide{KIND_RGB8, 0x55555555, uint64_t(0x55555555) * 3}, Wide{KIND_RGB8, 0x55555556, 0}}) {
        reset_faults().fail_allocations_over = int64_t(1) << 20;  // row buffers are asked for, never held
        save_with(test_module(), scratch_path("wide.dds"), w.kind, [&](ImageSink& sink) {
            sink_set_size(sink, w.width, 1);
            sink_finish(sink, 0);
        });
        if (w.rule_bytes != 0) {
            EXPECT_EQ(uint64_t(faults().largest_allocation), w.rule_bytes) << "width " << w.width;
        } else {
            EXPECT_LE(faults().largest_allocation, int64_t(1) << 20) << "width " << w.width << ": no row buffer";
        }
        EXPECT_EQ(faults().live_allocations, 0) << "width " << w.width;
    }
}

}  // namespace
