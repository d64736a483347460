// How a row-by-row load ends when something goes wrong, as the host sees it:
// which calls it receives, in which order, and the status the job keeps.
#include <gtest/gtest.h>

#include "tests/support/dds_builder.h"
#include "tests/support/pixel_bytes.h"
#include "tests/support/sample_files.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

using namespace file_format;

namespace {

using Calls = std::vector<HostCall>;

Calls calls_of(const LoadRecord& r) {
    Calls calls;
    for (const HostEvent& e : r.events) calls.push_back(e.call);
    return calls;
}

// The sequence a host sees when rows 0 .. rows - 1 are offered.
Calls expected_calls(int rows) {
    Calls calls{HostCall::create_sink, HostCall::set_size};
    calls.insert(calls.end(), size_t(rows), HostCall::put_row);
    calls.insert(calls.end(), {HostCall::finish, HostCall::release_sink});
    return calls;
}

int64_t finish_argument(const LoadRecord& r) {
    for (const HostEvent& e : r.events)
        if (e.call == HostCall::finish) return e.first;
    return -1;
}

std::vector<int32_t> first_rows(int count) {
    std::vector<int32_t> rows(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) rows[size_t(i)] = i;
    return rows;
}

// One converting and one pass-through layout of each pixel size the readers handle.
const char* const LAYOUTS[] = {"A8R8G8B8", "A8B8G8R8", "R8G8B8", "R5G6B5", "L8", "A16B16G16R16F", "A32B32G32R32F"};

Bytes pattern(size_t count) {
    Bytes out(count);
    for (size_t i = 0; i < count; ++i) out[i] = uint8_t(i * 13 + 5);
    return out;
}

TEST(LoadFailures, HeightZeroAnnouncesTheSizeAndFinishes) {
    for (const char* name : LAYOUTS) {
        SCOPED_TRACE(name);
        const LoadRecord r =
            load_with(test_module(), write_dds(DdsBuilder::of_layout(file_format::layout_named(name), 5, 0), {}));
        EXPECT_EQ(r.violation, "");
        EXPECT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(calls_of(r), expected_calls(0));
        EXPECT_EQ(r.width, 5u);
        EXPECT_EQ(r.height, 0u);
        EXPECT_EQ(finish_argument(r), STATUS_OK);
    }
}

TEST(LoadFailures, WidthZeroDeliversEveryRowEmpty) {
    for (const char* name : LAYOUTS) {
        SCOPED_TRACE(name);
        const LoadRecord r =
            load_with(test_module(), write_dds(DdsBuilder::of_layout(file_format::layout_named(name), 0, 4), {}));
        EXPECT_EQ(r.violation, "");
        EXPECT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(calls_of(r), expected_calls(4));
        EXPECT_EQ(r.rows, first_rows(4));
    }
}

// Headers whose row buffer could not be represented are refused before the
// host is asked for anything.
TEST(LoadFailures, HeaderBeyondTheLimitsFailsBeforeAnySink) {
    struct Case {
        const char* what;
        DdsBuilder header;
    };
    const Case cases[] = {
        {"width 2^31", DdsBuilder::with_masks(0x80000000u, 1, 8, 0xff, 0, 0, 0)},
        {"width 2^32 - 1", DdsBuilder::with_masks(0xffffffffu, 1, 8, 0, 0, 0, 0xff)},
        {"height 2^31", DdsBuilder::with_masks(1, 0x80000000u, 8, 0xff, 0, 0, 0)},
        {"height 2^32 - 1, RGBA", DdsBuilder::with_masks(1, 0xffffffffu, 32, 0xff0000, 0xff00, 0xff, 0xff000000)},
        {"16 GiB float row", DdsBuilder::with_fourcc(0x40000000u, 1, 116)},
        {"2 GiB + 3 GiB converting row", DdsBuilder::with_masks(0x40000000u, 1, 16, 0xf800, 0x7e0, 0x1f, 0)},
        {"4 GiB + 4 GiB half row", DdsBuilder::with_fourcc(0x20000000u, 1, 113)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LoadRecord r = load_with(test_module(), write_dds(c.header, pattern(64)));
        EXPECT_EQ(r.violation, "");
        EXPECT_EQ(r.status, STATUS_FAILED);
        EXPECT_TRUE(r.events.empty());
    }
}

// A header that promises far more than the file holds is not refused for it:
// the rows that are there arrive, then the read error.
TEST(LoadFailures, HugeHeaderOverAShortFileDeliversWhatIsThere) {
    struct Case {
        const char* what;
        DdsBuilder header;
        size_t row_bytes;
    };
    const Case cases[] = {
        {"L8 2^20 x 2^31-1", DdsBuilder::with_masks(1u << 20, 0x7fffffffu, 8, 0xff, 0, 0, 0), size_t(1) << 20},
        {"RGBA 2^18 x 2^31-1", DdsBuilder::with_masks(1u << 18, 0x7fffffffu, 32, 0xff0000, 0xff00, 0xff, 0xff000000),
         size_t(4) << 18},
        {"half 2^16 x 2^31-1", DdsBuilder::with_fourcc(1u << 16, 0x7fffffffu, 113), size_t(8) << 16},
        {"RGB 1 x 2^31-1", DdsBuilder::with_masks(1, 0x7fffffffu, 24, 0xff0000, 0xff00, 0xff, 0), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadOptions options;
        options.keep_pixels = false;
        const LoadRecord r =
            load_with(test_module(), write_dds(c.header, pattern(c.row_bytes * 2 + c.row_bytes / 2)), options);
        EXPECT_EQ(r.violation, "");
        EXPECT_EQ(r.status, STATUS_READ_ERROR);
        EXPECT_EQ(calls_of(r), expected_calls(2));
        EXPECT_EQ(r.height, 0x7fffffffu);
    }
}

}  // namespace
