// Every pixel layout's 4096 x 4096 load beside its yardstick: the load that
// delivers the same host kind without converting anything (A8B8G8R8 for
// RGBA8, the 24-bit red-first layout for RGB8, L8, P8, R32F, and
// A32B32G32R32F for both float kinds of three and four channels, though for
// three it delivers a wider pixel). The two
// loads run in turns within one benchmark, so that both meet the same moments
// of a shared machine, into a host that copies every row into its image.
//
// One row per layout: MPix_s is the layout's median rate, vs_memcpy_out that
// rate as a fraction of a memcpy of its output bytes timed in the same run,
// vs_yardstick the yardstick's median time over the layout's (1: the layout
// converts at no cost beyond what reading and delivering its kind costs) and
// vs_yardstick_fastest the same of the fastest loads, which other work on the
// machine disturbs least. The last row is P8 with a palette that has alpha,
// beside A8P8 the same lookup with an alpha byte.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/bench_module.h"
#include "tools/file_format/file_layouts.h"
#include "tools/host/host_jobs.h"

namespace {

constexpr const char* KIND_NAMES[IMAGE_KIND_COUNT] = {"RGB8",    "MONO8", "INDEXED8", "MONO_F32",
                                                      "RGB_F32", "RGBA8", "RGBA_F32"};

// The layout that delivers each kind as the file holds it.
constexpr const char* YARDSTICKS[IMAGE_KIND_COUNT] = {"B8G8R8",        "L8",       "P8",           "R32F",
                                                      "A32B32G32R32F", "A8B8G8R8", "A32B32G32R32F"};

struct Measured {
    const file_format::FileLayout& layout;
    bool palette_alpha;  // P8 whose palette has alpha loads as RGBA8
    int32_t kind() const { return palette_alpha ? KIND_RGBA8 : layout.kind; }
};

// Every row of the layout table, then P8 with palette alpha.
Measured measured_layout(size_t index) {
    if (index < file_format::file_layouts().size()) return {file_format::file_layouts()[index], false};
    return {file_format::layout_named("P8"), true};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_every_layout_beside_yardstick(benchmark::State& state) {
    const Measured measured = measured_layout(size_t(state.range(0)));
    const int32_t kind = measured.kind();
    const file_format::FileLayout& yardstick = file_format::layout_named(YARDSTICKS[kind]);
    std::string label = std::string(measured.layout.name) + (measured.palette_alpha ? " (palette alpha)" : "");
    state.SetLabel(label + " " + KIND_NAMES[kind] + " beside " + yardstick.name);

    const std::string paths[2] = {bench_layout_file(measured.layout, measured.palette_alpha),
                                  bench_layout_file(yardstick, false)};
    // RGB_F32's yardstick delivers four floats a pixel.
    const size_t image_bytes = BENCH_PIXELS * kind_bytes_per_pixel[kind];
    std::vector<unsigned char> image(BENCH_PIXELS * kind_bytes_per_pixel[yardstick.kind], 1);
    LoadOptions host;
    host.keep_pixels = false;
    host.keep_events = false;
    host.image = image.data();
    const auto timed_load = [&](const std::string& path, int32_t expected_kind) {
        const auto start = std::chrono::steady_clock::now();
        const LoadRecord record = load_with(bench_module(), path, host);
        if (record.status != STATUS_OK || record.kind != expected_kind) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.data());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const int32_t kinds[2] = {kind, yardstick.kind};
    for (int i = 0; i < 2; ++i) timed_load(paths[i], kinds[i]);  // warm the file cache

    std::vector<double> times[2];
    for (auto _ : state) {
        times[0].push_back(timed_load(paths[0], kinds[0]));
        state.SetIterationTime(times[0].back());
        times[1].push_back(timed_load(paths[1], kinds[1]));  // outside the benchmark's time
    }
    if (times[0].empty()) return;  // a failed load stopped the run
    const double seconds = median(times[0]);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(BENCH_PIXELS));
    state.counters["MPix_s"] = double(BENCH_PIXELS) / seconds / 1e6;
    state.counters["vs_memcpy_out"] = bench_memcpy_seconds(image_bytes) / seconds;
    state.counters["vs_yardstick"] = median(times[1]) / seconds;
    state.counters["vs_yardstick_fastest"] =
        *std::min_element(times[1].begin(), times[1].end()) / *std::min_element(times[0].begin(), times[0].end());
}

BENCHMARK(BM_every_layout_beside_yardstick)
    ->DenseRange(0, int64_t(std::size(file_format::FILE_LAYOUTS)))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0);

}  // namespace
