// Palette loads through the module boundary against the cheapest possible
// reading of the same file: one fread per row into one buffer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_module.h"
#include "tools/file_format/file_layouts.h"
#include "tools/host/host_jobs.h"

namespace {

constexpr uint32_t SIDE = 1024;

// A SIDE x SIDE palette file; `alpha` below 255 makes a P8 image load as RGBA.
std::string palette_bench_file(uint32_t bits, uint8_t alpha) {
    // Any depth other than 8 selects A8P8, so callers pass only 8 or 16.
    const file_format::FileLayout& layout = file_format::layout_named(bits == 8 ? "P8" : "A8P8");
    std::vector<unsigned char> bytes = file_format::header_bytes(layout, SIDE, SIDE, file_format::MAX_PALETTE_BYTES);
    constexpr size_t DATA_START = file_format::FILE_HEADER_BYTES + file_format::MAX_PALETTE_BYTES;
    bytes.resize(DATA_START + size_t(SIDE) * SIDE * layout.file_bytes);
    // Palette entries are four bytes with alpha last: entry 1 gets 28, 35, 42 from i = 4 to 6,
    // then `alpha` at i = 7.
    for (size_t i = 0; i < file_format::MAX_PALETTE_BYTES; ++i)
        bytes[file_format::FILE_HEADER_BYTES + i] = i % 4 == 3 ? alpha : uint8_t(i * 7);
    // The value wraps modulo 256, and 37 is odd, so any 256 consecutive bytes hold each value
    // once. An 8-bit image therefore uses the whole index range.
    for (size_t i = DATA_START; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37 + 11);
    // The name depends only on depth and alpha, so a repeated call rewrites the same file with the
    // same bytes.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("qv_dds_palette_bench_" + std::to_string(bits) + "_" + std::to_string(alpha) + ".dds"))
                                 .string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // A missing or short file would make the timings meaningless, so the whole program stops here.
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
    std::fclose(file);
    return path;
}

void read_rows_baseline(benchmark::State& state, uint32_t bits) {
    const std::string path = palette_bench_file(bits, 255);
    const size_t row_bytes = size_t(SIDE) * bits / 8;
    std::vector<unsigned char> row(row_bytes);
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        // Skips the header and palette, the same offset as DATA_START above, so only index rows
        // are read.
        std::fseek(file, 128 + 1024, SEEK_SET);
        for (uint32_t r = 0; r < SIDE; ++r) benchmark::DoNotOptimize(std::fread(row.data(), 1, row_bytes, file));
        std::fclose(file);
        benchmark::ClobberMemory();
    }
    // Counts pixel bytes without header or palette, as load_palette_file does, so the two rates
    // compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(row_bytes) * SIDE);
}

void load_palette_file(benchmark::State& state, uint32_t bits, uint8_t alpha) {
    const std::string path = palette_bench_file(bits, alpha);
    LoadOptions options;
    // Recording pixels or events would add the host's own work to the timed load.
    options.keep_pixels = false;
    options.keep_events = false;
    for (auto _ : state) {
        const LoadRecord r = load_with(bench_module(), path, options);
        if (r.status != STATUS_OK) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(r.status);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SIDE) * SIDE * int64_t(bits / 8));
}

void BM_ReadRowsBaseline_8bit(benchmark::State& state) { read_rows_baseline(state, 8); }
void BM_LoadP8Indexed(benchmark::State& state) { load_palette_file(state, 8, 255); }
// Has the same indices as BM_LoadP8Indexed and differs only in palette alpha, so the gap between
// the two is the cost of delivering RGBA.
void BM_LoadP8Rgba(benchmark::State& state) { load_palette_file(state, 8, 128); }
void BM_ReadRowsBaseline_16bit(benchmark::State& state) { read_rows_baseline(state, 16); }
void BM_LoadA8P8(benchmark::State& state) { load_palette_file(state, 16, 255); }

BENCHMARK(BM_ReadRowsBaseline_8bit);
BENCHMARK(BM_LoadP8Indexed);
BENCHMARK(BM_LoadP8Rgba);
BENCHMARK(BM_ReadRowsBaseline_16bit);
BENCHMARK(BM_LoadA8P8);

}  // namespace
