// Rows in any order: each lands at its own place, gaps are filled with copies
// of the row that opened them, and a row delivered again replaces the first.
// Each case is replayed call by call: the save that stops after call k leaves
// exactly the rows the file holds at that moment.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/saved_file.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

namespace {

// Wide enough for the converters' whole-group paths and a remainder.
constexpr uint32_t WIDTH = 11;

// Content c delivered for a row: X0 = 0, X1 = 1, ...; a second delivery of
// row n is 10 + n (Xn').
struct Delivery {
    int32_t row;
    int content;
};

struct OrderCase {
    const char* name;
    uint32_t height;
    std::vector<Delivery> calls;
    std::vector<std::vector<int>> rows_after;  // content of the file's data rows after each call
};

const OrderCase ORDER_CASES[] = {
    {"rows 0, 1, 2", 3, {{0, 0}, {1, 1}, {2, 2}}, {{0}, {0, 1}, {0, 1, 2}}},
    {"rows 2, 0, 1", 3, {{2, 2}, {0, 0}, {1, 1}}, {{2, 2, 2}, {0, 2, 2}, {0, 1, 2}}},
    {"rows 1, 1", 2, {{1, 1}, {1, 11}}, {{1, 1}, {1, 11}}},
    {"rows 3, 0, 5", 6, {{3, 3}, {0, 0}, {5, 5}}, {{3, 3, 3, 3}, {0, 3, 3, 3}, {0, 3, 3, 3, 5, 5}}},
    {"rows h-1 down to 0",
     4,
     {{3, 3}, {2, 2}, {1, 1}, {0, 0}},
     {{3, 3, 3, 3}, {3, 3, 2, 3}, {3, 1, 2, 3}, {0, 1, 2, 3}}},
    {"rows 2 and 5 first",
     6,
     {{2, 2}, {5, 5}, {0, 0}, {1, 1}, {3, 3}, {4, 4}},
     {{2, 2, 2}, {2, 2, 2, 5, 5, 5}, {0, 2, 2, 5, 5, 5}, {0, 1, 2, 5, 5, 5}, {0, 1, 2, 3, 5, 5}, {0, 1, 2, 3, 4, 5}}},
    {"row beyond the height", 2, {{0, 0}, {1, 1}, {3, 3}}, {{0}, {0, 1}, {0, 1, 3, 3}}},
};

// The host's row for content c: distinct bytes per content and position.
Bytes host_row(int32_t kind, int content) {
    Bytes row(WIDTH * kind_bytes_per_pixel[kind]);
    for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(content * 37 + int(i) + 1);
    return row;
}

// The same row in the file's pixel order.
Bytes file_row(int32_t kind, int content) {
    const Bytes host = host_row(kind, content);
    if (kind == KIND_RGB8 || kind == KIND_RGBA8) {
        Bytes file = host;
        const size_t step = kind == KIND_RGB8 ? 3 : 4;
        for (size_t i = 0; i < file.size(); i += step) std::swap(file[i], file[i + 2]);
        return file;
    }
    if (kind == KIND_RGB_F32) {
        Bytes file;
        for (size_t i = 0; i < host.size(); i += 12) {
            file.insert(file.end(), host.begin() + long(i), host.begin() + long(i) + 12);
            file.insert(file.end(), {0x00, 0x00, 0x80, 0x3f});
        }
        return file;
    }
    return host;
}

TEST(SaveRowOrder, EachCallLeavesTheFileAsDescribed) {
    for (int32_t kind = 0; kind < IMAGE_KIND_COUNT; ++kind) {
        for (const OrderCase& c : ORDER_CASES) {
            for (size_t calls = 1; calls <= c.calls.size(); ++calls) {
                SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(kind) + ", after call " +
                             std::to_string(calls));
                const std::string path = scratch_path("order.dds");
                std::vector<int32_t> results;
                SaveRecord r = save_with(test_module(), path, kind, [&](ImageSink& sink) {
                    sink_set_size(sink, WIDTH, c.height);
                    for (size_t i = 0; i < calls; ++i) {
                        const Bytes row = host_row(kind, c.calls[i].content);
                        results.push_back(sink_put_row(sink, c.calls[i].row, row.data()));
                    }
                });
                EXPECT_EQ(results, std::vector<int32_t>(calls, 0));

                const std::vector<int>& rows = c.rows_after[calls - 1];
                Bytes data;
                for (int content : rows) data = concat({data, file_row(kind, content)});
                EXPECT_EQ(read_file_bytes(path), concat({expected_prefix(kind, WIDTH, c.height), data}));
                // A file that stops short of its header's height is no image.
                EXPECT_EQ(r.status, rows.size() >= c.height ? STATUS_OK : STATUS_FAILED);
            }
        }
    }
}

}  // namespace
