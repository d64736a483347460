// Loads through the module on every instruction-set path this processor
// runs, the module capped to each in turn: block images and the layouts with
// vector kernels, every width from 1 to 67, against the rules computed here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/kernels/dxt_rules.h"
#include "tests/kernels/row_rules.h"
#include "tests/kernels/seeded_random.h"
#include "tests/support/dds_builder.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

namespace {

using SimdLimit = int (*)(int);

const char* const LEVEL_NAMES[] = {"scalar", "sse2", "ssse3", "avx2"};

// The levels the module accepts here: capping it to one it cannot run leaves
// it at a lower one.
std::vector<int> runnable_levels() {
    const auto limit = reinterpret_cast<SimdLimit>(test_module().symbol("qv_dds_simd_limit"));
    if (limit == nullptr) {
        ADD_FAILURE() << "the module exports no qv_dds_simd_limit";
        return {};
    }
    std::vector<int> levels;
    for (int level = 0; level < 4; ++level)
        if (limit(level) == level) levels.push_back(level);
    limit(3);
    return levels;
}

// Runs `body` with the module capped to each runnable level, then uncapped.
template <typename Body>
void on_every_path(Body body) {
    const auto limit = reinterpret_cast<SimdLimit>(test_module().symbol("qv_dds_simd_limit"));
    for (int level : runnable_levels()) {
        SCOPED_TRACE(LEVEL_NAMES[level]);
        limit(level);
        body();
    }
    if (limit) limit(3);
}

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

constexpr uint32_t code(const char* fourcc) {
    return uint32_t(uint8_t(fourcc[0])) | uint32_t(uint8_t(fourcc[1])) << 8 | uint32_t(uint8_t(fourcc[2])) << 16 |
           uint32_t(uint8_t(fourcc[3])) << 24;
}

struct DxtCase {
    const char* fourcc;
    size_t block_bytes;
    dxt_rules::Pixels (*reference)(const uint8_t*);
};

constexpr DxtCase DXT_CASES[] = {
    {"DXT1", 8, dxt_rules::reference_dxt1},  {"DXT2", 16, dxt_rules::reference_dxt3},
    {"DXT3", 16, dxt_rules::reference_dxt3}, {"DXT4", 16, dxt_rules::reference_dxt5},
    {"DXT5", 16, dxt_rules::reference_dxt5},
};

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
        for (const DxtCase& c : DXT_CASES)
            for (uint32_t width = 1; width <= 67; ++width) {
                const size_t across = (width + 3) / 4;
                const std::vector<uint8_t> data = random_bytes(across * 2 * c.block_bytes, width * 131 + c.block_bytes);
                const LoadRecord r =
                    load_with(test_module(), dds_file(DdsBuilder::with_fourcc(width, HEIGHT, code(c.fourcc)), data));
                ASSERT_EQ(r.status, STATUS_OK) << c.fourcc << " width " << width;
                ASSERT_EQ(r.violation, "");
                for (uint32_t y = 0; y < HEIGHT; ++y)
                    for (uint32_t x = 0; x < width; ++x) {
                        const dxt_rules::Pixels block =
                            c.reference(data.data() + ((y / 4) * across + x / 4) * c.block_bytes);
                        ASSERT_EQ(std::memcmp(r.row(y) + 4 * x, block[(y % 4) * 4 + x % 4].data(), 4), 0)
                            << c.fourcc << " width " << width << " pixel " << x << "," << y;
                    }
            }
    });
}

struct RowCase {
    const char* layout;
    uint32_t fourcc;            // non-zero: a FourCC layout
    uint32_t bits, r, g, b, a;  // otherwise its masks
    uint32_t file_bytes, host_bytes;
    void (*reference)(const uint8_t* pixel, uint8_t* host);
};

void ref_a8r8g8b8(const uint8_t* p, uint8_t* out) { out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = p[3]; }

const RowCase ROW_CASES[] = {
    {"A8R8G8B8", 0, 32, 0xff0000, 0xff00, 0xff, 0xff000000, 4, 4, ref_a8r8g8b8},
    {"R8G8B8", 0, 24, 0xff0000, 0xff00, 0xff, 0, 3, 3, row_rules::ref_r8g8b8},
    {"R5G6B5", 0, 16, 0xf800, 0x07e0, 0x001f, 0, 2, 3, row_rules::ref_r5g6b5},
    {"A1R5G5B5", 0, 16, 0x7c00, 0x03e0, 0x001f, 0x8000, 2, 4, row_rules::ref_a1r5g5b5},
    {"X1R5G5B5", 0, 16, 0x7c00, 0x03e0, 0x001f, 0, 2, 3, row_rules::ref_x1r5g5b5},
    {"A4R4G4B4", 0, 16, 0x0f00, 0x00f0, 0x000f, 0xf000, 2, 4, row_rules::ref_a4r4g4b4},
    {"X4R4G4B4", 0, 16, 0x0f00, 0x00f0, 0x000f, 0, 2, 3, row_rules::ref_x4r4g4b4},
    {"L16", 0, 16, 0xffff, 0, 0, 0, 2, 4, row_rules::ref_l16},
    {"A2B10G10R10", 0, 32, 0x000003ff, 0x000ffc00, 0x3ff00000, 0xc0000000, 4, 16, row_rules::ref_a2b10g10r10},
    {"A2R10G10B10", 0, 32, 0x3ff00000, 0x000ffc00, 0x000003ff, 0xc0000000, 4, 16, row_rules::ref_a2r10g10b10},
    {"A16B16G16R16", 36, 0, 0, 0, 0, 0, 8, 16, row_rules::ref_a16b16g16r16},
    {"R16F", 111, 0, 0, 0, 0, 0, 2, 4, row_rules::ref_r16f},
    {"A16B16G16R16F", 113, 0, 0, 0, 0, 0, 8, 16, row_rules::ref_a16b16g16r16f},
};

TEST(EveryPath, RowLayoutsOfEveryWidth) {
    constexpr uint32_t HEIGHT = 2;
    on_every_path([] {
        for (const RowCase& c : ROW_CASES)
            for (uint32_t width = 1; width <= 67; ++width) {
                const std::vector<uint8_t> data =
                    random_bytes(size_t(width) * HEIGHT * c.file_bytes, width * 7 + c.file_bytes);
                const DdsBuilder header = c.fourcc ? DdsBuilder::with_fourcc(width, HEIGHT, c.fourcc)
                                                   : DdsBuilder::with_masks(width, HEIGHT, c.bits, c.r, c.g, c.b, c.a);
                const LoadRecord r = load_with(test_module(), dds_file(header, data));
                ASSERT_EQ(r.status, STATUS_OK) << c.layout << " width " << width;
                ASSERT_EQ(r.violation, "");
                uint8_t expected[16];
                for (uint32_t y = 0; y < HEIGHT; ++y)
                    for (uint32_t x = 0; x < width; ++x) {
                        c.reference(data.data() + (size_t(y) * width + x) * c.file_bytes, expected);
                        ASSERT_EQ(std::memcmp(r.row(y) + size_t(x) * c.host_bytes, expected, c.host_bytes), 0)
                            << c.layout << " width " << width << " pixel " << x << "," << y;
                    }
            }
    });
}

}  // namespace
