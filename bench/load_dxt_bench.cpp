// Loading 4096 x 4096 DXT1, DXT3 and DXT5 files through the module into a host image
// that copies every row, against memcpy of the same RGBA8 output bytes: as a
// benchmark of its own, and timed again inside each load benchmark so that
// vs_memcpy compares rates from one moment of a shared machine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_module.h"
#include "plugin/module_descriptor.h"
#include "tools/file_format/file_layouts.h"
#include "tools/host/host_jobs.h"
#include "tools/host/module_library.h"
#include "tools/host/seeded_random.h"

namespace {

constexpr uint32_t SIDE = 4096;
constexpr size_t PIXELS = size_t(SIDE) * SIDE;
constexpr size_t IMAGE_BYTES = PIXELS * 4;

// A DDS file of pseudo-random blocks, written once per run into the temp folder.
class DxtFile {
public:
    explicit DxtFile(const char* fourcc) {
        const file_format::FileLayout& layout = file_format::layout_named(fourcc);
        path_ = (std::filesystem::temp_directory_path() /
                 ("qv_dds_bench_" + std::to_string(std::rand()) + "_" + fourcc + ".dds"))
                    .string();
        std::vector<unsigned char> bytes = file_format::header_bytes(layout, SIDE, SIDE);
        bytes.resize(file_format::FILE_HEADER_BYTES + PIXELS / 16 * layout.file_bytes, 0);
        uint64_t state = 20261218;
        for (size_t at = 128; at < bytes.size(); at += 8) {
            const uint64_t v = next_random(state);
            std::memcpy(&bytes[at], &v, 8);
        }
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~DxtFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The host's image, allocated and touched once; the shared host copies every
// row into it.
struct CopyingHost {
    std::vector<uint8_t> image = std::vector<uint8_t>(IMAGE_BYTES, 1);

    int32_t load(const std::string& path) {
        LoadOptions options;
        options.keep_pixels = false;
        options.keep_events = false;
        options.image = image.data();
        return load_with(bench_module(), path, options).status;
    }
};

void set_rate(benchmark::State& state) {
    state.counters["MPix/s"] = benchmark::Counter(double(PIXELS) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(IMAGE_BYTES));
}

// Pixels per second of memcpy of the RGBA8 image, the median of a few.
double memcpy_rate() {
    std::vector<uint8_t> source(IMAGE_BYTES, 1), target(IMAGE_BYTES, 2);
    std::vector<double> seconds;
    for (int i = 0; i < 7; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(target.data(), source.data(), IMAGE_BYTES);
        benchmark::ClobberMemory();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(seconds.begin(), seconds.begin() + 3, seconds.end());
    return double(PIXELS) / seconds[3];
}

void load_dxt(benchmark::State& state, const char* fourcc) {
    const DxtFile file(fourcc);
    CopyingHost host;
    if (host.load(file.path()) != STATUS_OK) {
        state.SkipWithError("load failed");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(host.load(file.path()));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    set_rate(state);
    state.counters["vs_memcpy"] = double(state.iterations()) * double(PIXELS) / seconds / memcpy_rate();
}

void BM_load_dxt1_4096(benchmark::State& state) { load_dxt(state, "DXT1"); }
void BM_load_dxt3_4096(benchmark::State& state) { load_dxt(state, "DXT3"); }
void BM_load_dxt5_4096(benchmark::State& state) { load_dxt(state, "DXT5"); }

void BM_memcpy_rgba8_4096(benchmark::State& state) {
    std::vector<uint8_t> source(IMAGE_BYTES, 1), target(IMAGE_BYTES, 2);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), IMAGE_BYTES);
        benchmark::ClobberMemory();
    }
    set_rate(state);
}

}  // namespace

BENCHMARK(BM_memcpy_rgba8_4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load_dxt1_4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load_dxt3_4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load_dxt5_4096)->Unit(benchmark::kMillisecond);
