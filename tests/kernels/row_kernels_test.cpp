// Every row kernel of every instruction-set path this processor runs, against
// the conversion rules computed here: every 16-bit value of the packed and
// half layouts, every 10-bit field, rows of every width from 1 to 67 and of
// some wide ones (several rounds of the widest steps, and a ragged end) at
// odd addresses, in place where the layout converts in place, and not one
// byte written past the host row.
#include "loader/kernel_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/kernels/accelerated_layouts.h"
#include "tests/kernels/kernel_paths.h"
#include "tests/kernels/module_kernels.h"
#include "tests/kernels/row_rules.h"
#include "tools/host/seeded_random.h"

namespace {

using namespace row_rules;

struct RowCase {
    const char* name;
    KernelSlot<RowKernel> kernel;
    uint32_t file_bytes, host_bytes;
    void (*reference)(const uint8_t* pixel, uint8_t* host);
    bool in_place;
    bool ten_bit_fields;  // 10:10:10:2
};

// One case per accelerated row layout: its sizes from the file-format kit's
// layout table, its kernel and whether it converts in place from the
// module's.
const std::vector<RowCase>& cases() {
    static const std::vector<RowCase> all = [] {
        std::vector<RowCase> found;
        for (const AcceleratedRowLayout& row : ACCELERATED_ROW_LAYOUTS) {
            const FileLayout& layout = accelerated_file_layout(row.layout);
            const LayoutReader* reader = module_reader(layout);
            if (reader == nullptr || reader->kernel == nullptr) {
                ADD_FAILURE() << row.layout << ": the module has no kernel slot for it";
                continue;
            }
            const bool ten_bit_fields = layout.masks[1] == 0x000ffc00;
            found.push_back({row.layout, reader->kernel, layout.file_bytes, kind_bytes_per_pixel[layout.kind], row.rule,
                             reader->in_place, ten_bit_fields});
        }
        return found;
    }();
    return all;
}

// The kernels of the runnable paths that differ, scalar's included (it
// converts nothing, which the checks below allow).
std::vector<std::pair<SimdLevel, RowKernel>> kernels(const RowCase& c) { return distinct_kernels<RowKernel>(c.kernel); }

// The pixels a kernel says it converted agree with the rules; a vector
// path must have converted all but the last few.
void expect_prefix(const RowCase& c, SimdLevel level, const uint8_t* file_row, const uint8_t* host_row, uint32_t width,
                   uint32_t done) {
    ASSERT_LE(done, width) << level_name(level) << " " << c.name;
    if (level != SimdLevel::scalar) {
        ASSERT_GE(done + 16, width) << level_name(level) << " " << c.name;
    }
    uint8_t expected[16];
    for (uint32_t x = 0; x < done; ++x) {
        c.reference(file_row + size_t(x) * c.file_bytes, expected);
        ASSERT_EQ(std::memcmp(host_row + size_t(x) * c.host_bytes, expected, c.host_bytes), 0)
            << level_name(level) << " " << c.name << " width " << width << " pixel " << x << " of file value "
            << std::hex << le(file_row + size_t(x) * c.file_bytes, int(std::min(c.file_bytes, 4u)));
    }
}

// Every 16-bit value in every channel (a row of 65536 pixels, the channels
// rotated), every 10-bit field, every byte of the 8-bit layouts, and for
// 24-bit rows seeded random bytes.
std::vector<uint8_t> every_value_row(const RowCase& c) {
    constexpr uint32_t WIDTH = 65536;
    std::vector<uint8_t> row(size_t(WIDTH) * c.file_bytes);
    uint64_t state = 99;
    for (uint32_t x = 0; x < WIDTH; ++x) {
        uint8_t* p = row.data() + size_t(x) * c.file_bytes;
        if (c.file_bytes == 3) {
            for (uint32_t i = 0; i < 3; ++i) p[i] = uint8_t(next_random(state));
        } else if (c.file_bytes == 1) {  // every byte, 256 times over
            p[0] = uint8_t(x);
        } else {
            every_value_pixel(p, x, c.file_bytes, c.ten_bit_fields);
        }
    }
    return row;
}

TEST(RowKernels, EveryValue) {
    ASSERT_EQ(cases().size(), std::size(ACCELERATED_ROW_LAYOUTS));
    for (const RowCase& c : cases()) {
        const std::vector<uint8_t> file_row = every_value_row(c);
        const uint32_t width = uint32_t(file_row.size() / c.file_bytes);
        for (const auto& [level, kernel] : kernels(c)) {
            std::vector<uint8_t> host_row(size_t(width) * c.host_bytes);
            expect_prefix(c, level, file_row.data(), host_row.data(), width,
                          kernel(file_row.data(), host_row.data(), width));
        }
    }
}

// Rows in buffers of exactly their size plus one leading byte, so the rows
// start at odd addresses and a sanitizer sees any read past the file row;
// the host row is followed by guard bytes that must stay as they were.
std::vector<uint32_t> widths() {
    std::vector<uint32_t> all;
    for (uint32_t width = 1; width <= 67; ++width) all.push_back(width);
    for (uint32_t width : {97u, 130u, 259u, 1030u}) all.push_back(width);
    return all;
}

TEST(RowKernels, EveryWidthAtOddAddresses) {
    constexpr size_t GUARD = 64;
    uint64_t state = 5;
    ASSERT_EQ(cases().size(), std::size(ACCELERATED_ROW_LAYOUTS));
    for (const RowCase& c : cases())
        for (const auto& [level, kernel] : kernels(c))
            for (uint32_t width : widths()) {
                std::vector<uint8_t> file(1 + size_t(width) * c.file_bytes);
                for (uint8_t& b : file) b = uint8_t(next_random(state));
                const uint8_t* file_row = file.data() + 1;
                std::vector<uint8_t> host(1 + size_t(width) * c.host_bytes + GUARD, 0x5a);
                uint8_t* host_row = host.data() + 1;
                expect_prefix(c, level, file_row, host_row, width, kernel(file_row, host_row, width));
                for (size_t at = size_t(width) * c.host_bytes; at < host.size() - 1; ++at)
                    ASSERT_EQ(host_row[at], 0x5a) << level_name(level) << " " << c.name << " width " << width;
                if (!c.in_place) continue;
                // In place: the converted pixels, and the rest of the row as it was for the scalar tail.
                std::vector<uint8_t> row(file);
                const uint32_t done = kernel(row.data() + 1, row.data() + 1, width);
                expect_prefix(c, level, file_row, row.data() + 1, width, done);
                ASSERT_EQ(std::memcmp(row.data() + 1 + size_t(done) * c.file_bytes,
                                      file_row + size_t(done) * c.file_bytes, size_t(width - done) * c.file_bytes),
                          0)
                    << level_name(level) << " " << c.name << " width " << width;
            }
}

}  // namespace
