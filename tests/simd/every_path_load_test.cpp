// Loads through the module on every instruction-set path this processor
// runs, the module capped to each in turn: block images and the layouts with
// vector kernels, every width from 1 to 67 and some wide ones, against the
// rules computed here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/kernels/accelerated_layouts.h"
#include "tests/kernels/dxt_rules.h"
#include "tests/kernels/row_rules.h"
#include "tests/simd/simd_paths.h"
#include "tests/support/dds_builder.h"
#include "tests/support/sample_files.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"
#include "tools/host/seeded_random.h"

using namespace file_format;

namespace {

std::vector<uint8_t> random_bytes(size_t count, uint64_t seed) {
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) b = uint8_t(next_random(seed));
    return bytes;
}

std::string dds_file(DdsBuilder header, const std::vector<uint8_t>& data) {
    header.bytes.resize(128 + data.size());
    std::copy(data.begin(), data.end(), header.bytes.begin() + 128);
    return header.write("every_path.dds");
}

// Every x86-64 processor has SSE2, so at least these two paths are tried.
TEST(EveryPath, ScalarAndSse2AlwaysRun) {
    const std::vector<int> levels = runnable_levels();
    ASSERT_GE(levels.size(), 2u);
    EXPECT_EQ(levels[0], 0);
    EXPECT_EQ(levels[1], 1);
    std::string names;
    for (int level : levels) names += std::string(" ") + LEVEL_NAMES[level];
    std::printf("[ paths ]%s\n", names.c_str());
}

TEST(EveryPath, BlockImagesOfEveryWidth) {
    constexpr uint32_t HEIGHT = 7;  // two block rows, the second cut short
    on_every_path([] {
        for (const AcceleratedBlockLayout& c : ACCELERATED_BLOCK_LAYOUTS)
            for (uint32_t width = 1; width <= 67; ++width) {
                const FileLayout& layout = file_format::layout_named(c.layout);
                const size_t block_bytes = layout.file_bytes;
                const size_t across = (width + 3) / 4;
                const std::vector<uint8_t> data = random_bytes(across * 2 * block_bytes, width * 131 + block_bytes);
                const LoadRecord r =
                    load_with(test_module(), dds_file(DdsBuilder::of_layout(layout, width, HEIGHT), data));
                ASSERT_EQ(r.status, STATUS_OK) << c.layout << " width " << width;
                ASSERT_EQ(r.violation, "");
                for (uint32_t y = 0; y < HEIGHT; ++y)
                    for (uint32_t x = 0; x < width; ++x) {
                        const dxt_rules::Pixels block = c.rule(data.data() + ((y / 4) * across + x / 4) * block_bytes);
                        ASSERT_EQ(std::memcmp(r.row(y) + 4 * x, block[(y % 4) * 4 + x % 4].data(), 4), 0)
                            << c.layout << " width " << width << " pixel " << x << "," << y;
                    }
            }
    });
}

// Every width from 1 to 67 in two rows; wide rows, odd-sized ones among
// them, in files longer than the loader reads ahead at once; and rows of
// more than 16 KiB, which it reads into its own buffer to convert there.
struct RowShape {
    uint32_t width, height;
};

std::vector<RowShape> row_shapes(uint32_t file_bytes) {
    std::vector<RowShape> shapes;
    for (uint32_t width = 1; width <= 67; ++width) shapes.push_back({width, 2});
    for (uint32_t width : {97u, 130u, 259u, 1030u}) shapes.push_back({width, 24});
    shapes.push_back({(16u << 10) / file_bytes + 1, 2});
    return shapes;
}

TEST(EveryPath, RowLayoutsOfEveryWidth) {
    on_every_path([] {
        for (const AcceleratedRowLayout& c : ACCELERATED_ROW_LAYOUTS) {
            const FileLayout& layout = file_format::layout_named(c.layout);
            const uint32_t file_bytes = layout.file_bytes;
            const uint32_t host_bytes = kind_bytes_per_pixel[layout.kind];
            for (const auto [width, height] : row_shapes(file_bytes)) {
                const std::vector<uint8_t> data =
                    random_bytes(size_t(width) * height * file_bytes, width * 7 + file_bytes);
                const LoadRecord r =
                    load_with(test_module(), dds_file(DdsBuilder::of_layout(layout, width, height), data));
                ASSERT_EQ(r.status, STATUS_OK) << c.layout << " width " << width;
                ASSERT_EQ(r.violation, "");
                uint8_t expected[16];
                for (uint32_t y = 0; y < height; ++y)
                    for (uint32_t x = 0; x < width; ++x) {
                        c.rule(data.data() + (size_t(y) * width + x) * file_bytes, expected);
                        ASSERT_EQ(std::memcmp(r.row(y) + size_t(x) * host_bytes, expected, host_bytes), 0)
                            << c.layout << " width " << width << " pixel " << x << "," << y;
                    }
            }
        }
    });
}

}  // namespace
