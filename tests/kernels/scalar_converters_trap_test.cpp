// The scalar converters, the reference every vector path matches, run
// themselves in no particular floating-point state: whatever lanes the
// compiler vectorises them into, they must not trap when a host unmasks
// invalid, denormal, zero-divide, overflow or underflow, nor change their
// bytes under flush-to-zero or denormals-are-zero. The module sets its own
// state around them as well; this holds them to it without that.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "loader/layout_table.h"
#include "tests/kernels/row_rules.h"
#include "tools/host/seeded_random.h"

namespace {

constexpr uint32_t DEFAULT_MXCSR = 0x1f80;
// Every exception but precision unmasked (the unsigned divisions are rarely
// exact); then flush-to-zero and denormals-are-zero, under which a
// denormal operand raises nothing.
constexpr uint32_t HOST_STATES[] = {0x1000, DEFAULT_MXCSR | 0x8000 | 0x40};

std::vector<uint8_t> convert(const LayoutReader& reader, const std::vector<uint8_t>& file_row, uint32_t width,
                             uint32_t mxcsr) {
    const uint32_t file_bytes = pixel_layout_info(reader.layout).file_bytes;
    std::vector<uint8_t> host(size_t(width) * kind_bytes_per_pixel[reader.kind] + file_row.size());
    std::vector<uint8_t> in(file_row.begin(), file_row.begin() + std::ptrdiff_t(size_t(width) * file_bytes));
    uint8_t* const out = reader.in_place ? in.data() : host.data();
    _mm_setcsr(mxcsr);
    reader.convert(in.data(), out, width);
    _mm_setcsr(DEFAULT_MXCSR);
    return std::vector<uint8_t>(out, out + size_t(width) * kind_bytes_per_pixel[reader.kind]);
}

TEST(ScalarConverters, NeitherTrapNorChangeUnderTheHostsState) {
    const int previous = qv_dds_simd_limit(0);  // the converters do the whole row
    for (int i = 0; i < PIXEL_LAYOUT_COUNT; ++i) {
        const LayoutReader& reader = layout_reader(PixelLayout(i));
        if (reader.shape != LayoutShape::rows || reader.convert == nullptr) continue;
        const uint32_t file_bytes = pixel_layout_info(reader.layout).file_bytes;
        // Every 16-bit value in each word, then random bytes; all widths up
        // to 67 and the whole row (the compiler's short tails included).
        constexpr uint32_t WIDTH = 65536 + 67;
        std::vector<uint8_t> row(size_t(WIDTH) * file_bytes);
        uint64_t seed = uint64_t(i) + 1;
        for (uint8_t& b : row) b = uint8_t(next_random(seed));
        for (uint32_t x = 0; file_bytes % 2 == 0 && x < 65536; ++x)
            row_rules::every_value_pixel(row.data() + size_t(x) * file_bytes, x, file_bytes, false);
        for (const uint32_t host : HOST_STATES) {
            for (uint32_t width = 1; width <= 67; ++width) {
                std::vector<uint8_t> part(row.end() - std::ptrdiff_t(size_t(width) * file_bytes), row.end());
                ASSERT_EQ(convert(reader, part, width, host), convert(reader, part, width, DEFAULT_MXCSR))
                    << pixel_layout_info(reader.layout).name << " width " << width << " MXCSR " << std::hex << host;
            }
            ASSERT_EQ(convert(reader, row, WIDTH, host), convert(reader, row, WIDTH, DEFAULT_MXCSR))
                << pixel_layout_info(reader.layout).name << " MXCSR " << std::hex << host;
        }
    }
    qv_dds_simd_limit(previous);
}

}  // namespace
