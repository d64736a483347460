/*
 * Builds the input files and the copy baseline for the load benchmarks. A file is written as
 * header, then the palette if the layout has one, then pseudo-random surface bytes from a fixed
 * seed, so its contents repeat from run to run. Later requests for the same layout get the file
 * already on disk.
 */
#include "bench/bench_files.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tools/host/scratch_folder.h"
#include "tools/host/seeded_random.h"

namespace {

size_t surface_bytes(const file_format::FileLayout& layout) {
    // Here file_bytes counts one 4 x 4 block, not one pixel: 8-byte blocks give 1048576 * 8 = 8
    // MiB.
    if (layout.shape == file_format::LayoutShape::blocks) return BENCH_PIXELS / 16 * layout.file_bytes;
    return BENCH_PIXELS * layout.file_bytes;
}

}  // namespace

std::vector<char> bench_pixel_data(const file_format::FileLayout& layout) {
    std::vector<char> data(surface_bytes(layout));
    uint64_t state = 20261230;
    for (size_t at = 0; at < data.size(); at += 8) {
        const uint64_t v = next_random(state);
        std::memcpy(&data[at], &v, std::min<size_t>(8, data.size() - at));
    }
    // Odd bytes are the high bytes of little-endian halves. The mask clears the sign and two
    // exponent bits, so the largest value left is 0x3bff, just under 1, and no infinity or NaN
    // occurs.
    if (layout.encoding == file_format::PixelEncoding::half)
        for (size_t i = 1; i < data.size(); i += 2) data[i] = char(data[i] & 0x3b);
    return data;
}

std::string bench_layout_file(const file_format::FileLayout& layout, bool palette_alpha) {
    static const ScratchFolder folder("qv_dds_bench_");
    const std::filesystem::path path =
        folder.path / (std::string(layout.name) + (palette_alpha ? "_alpha" : "") + ".dds");
    if (std::filesystem::exists(path)) return path.string();
    const bool palette = layout.shape == file_format::LayoutShape::palette;
    const file_format::Bytes header =
        file_format::header_bytes(layout, BENCH_SIDE, BENCH_SIDE, palette ? file_format::MAX_PALETTE_BYTES : 0);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    if (palette) {
        char entries[file_format::MAX_PALETTE_BYTES];
        // Every fourth byte is alpha: entry 5 holds 140, 147, 154 and alpha 5 or 255.
        for (size_t i = 0; i < sizeof entries; ++i)
            entries[i] = char(i % 4 == 3 ? (palette_alpha ? i / 4 : 255) : i * 7);
        out.write(entries, sizeof entries);
    }
    const std::vector<char> data = bench_pixel_data(layout);
    out.write(data.data(), std::streamsize(data.size()));
    return path.string();
}

double bench_memcpy_seconds(size_t bytes) {
    // Filling both buffers touches their pages before the clock starts.
    const std::vector<char> from(bytes, 2);
    std::vector<char> to(bytes, 1);
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}
