// Decoding alone: the loader's block decoders and row converters, linked in,
// on 4096 x 4096 pixels' worth of data already in memory, with no file and no
// host copy, on every instruction-set path this processor runs (the second
// argument: 0 scalar, 1 SSE2, 2 SSSE3, 3 AVX2). Beside the loads of the other
// benchmarks, this shows how much of a load the decoding itself costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "dds/pixel_layout.h"
#include "loader/cpu_features.h"
#include "loader/kernel_tables.h"
#include "loader/layout_table.h"
#include "plugin/image_sink.h"
#include "tools/host/seeded_random.h"

namespace {

constexpr uint32_t SIDE = 4096;
constexpr size_t PIXELS = size_t(SIDE) * SIDE;
constexpr uint32_t DISTINCT_ROWS = 16;  // cycled, so the source stays in cache as a file read leaves it
// Outputs start this far into their allocation: large allocations begin at
// the same offset within a 4 KiB page, and stores a multiple of 4 KiB from
// the loads alias in the processor's memory disambiguation (measured up to
// twice as slow), which says more about two allocations than the decoders.
constexpr size_t OUTPUT_SKEW = 2048 + 64;

std::vector<uint8_t> random_bytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    uint64_t state = 20261218;
    for (uint8_t& b : bytes) b = uint8_t(next_random(state));
    return bytes;
}

// Runs the benchmark at the level of its second argument, or skips it.
bool at_level(benchmark::State& state) {
    const int level = int(state.range(1));
    if (level > int(supported_simd_level())) {
        state.SkipWithError("instruction set not supported here");
        return false;
    }
    qv_dds_simd_limit(level);
    return true;
}

void set_rate(benchmark::State& state) {
    state.counters["MPix/s"] = benchmark::Counter(double(PIXELS) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
    qv_dds_simd_limit(SIMD_LEVEL_COUNT - 1);
}

constexpr PixelLayout DXT_LAYOUTS[] = {PixelLayout::DXT1, PixelLayout::DXT3, PixelLayout::DXT5};

void BM_decode_dxt(benchmark::State& state) {
    const PixelLayout layout = DXT_LAYOUTS[state.range(0)];
    state.SetLabel(pixel_layout_info(layout).name);
    if (!at_level(state)) return;
    const DxtVariant& variant = layout_reader(layout).blocks;
    const BlockRowDecoder decode_row = kernel_for(simd_level(), variant.decoder);  // once per load, as the reader does
    const size_t blocks_across = SIDE / 4, stride = blocks_across * 16;
    const std::vector<uint8_t> blocks = random_bytes(DISTINCT_ROWS * blocks_across * variant.block_bytes);
    std::vector<uint8_t> output_area(4 * stride + OUTPUT_SKEW);
    uint8_t* const output = output_area.data() + OUTPUT_SKEW;
    for (auto _ : state)
        for (uint32_t row = 0; row < SIDE / 4; ++row) {
            decode_row(blocks.data() + (row % DISTINCT_ROWS) * blocks_across * variant.block_bytes, blocks_across,
                       output, stride);
            benchmark::ClobberMemory();
        }
    set_rate(state);
}

constexpr PixelLayout ROW_LAYOUTS[] = {
    PixelLayout::A8R8G8B8, PixelLayout::R8G8B8,      PixelLayout::R5G6B5,       PixelLayout::A1R5G5B5,
    PixelLayout::A4R4G4B4, PixelLayout::X1R5G5B5,    PixelLayout::A16B16G16R16, PixelLayout::A16B16G16R16F,
    PixelLayout::R16F,     PixelLayout::A2B10G10R10,
};

void BM_convert_rows(benchmark::State& state) {
    const PixelLayout layout = ROW_LAYOUTS[state.range(0)];
    state.SetLabel(pixel_layout_info(layout).name);
    if (!at_level(state)) return;
    const LayoutReader& conversion = layout_reader(layout);
    const size_t file_row = size_t(SIDE) * pixel_layout_info(layout).file_bytes;
    std::vector<uint8_t> file = random_bytes(DISTINCT_ROWS * file_row);
    std::vector<uint8_t> host(size_t(SIDE) * kind_bytes_per_pixel[conversion.kind] + OUTPUT_SKEW);
    for (auto _ : state)
        for (uint32_t row = 0; row < SIDE; ++row) {
            uint8_t* in = file.data() + (row % DISTINCT_ROWS) * file_row;
            conversion.convert(in, conversion.in_place ? in : host.data() + OUTPUT_SKEW, SIDE);
            benchmark::ClobberMemory();
        }
    set_rate(state);
}

}  // namespace

BENCHMARK(BM_decode_dxt)->ArgsProduct({{0, 1, 2}, {0, 1, 3}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_convert_rows)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 9, 1), {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);
