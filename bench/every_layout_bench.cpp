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
//
// With QV_DDS_BENCH_BEFORE naming another build of the module (the one before
// a change), BM_every_layout_before_and_after loads each layout's file
// through that build and this one in turns, in the same process:
// vs_before is the earlier build's median time over this one's (above 1:
// this build is faster), before_ms and after_ms the two medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Two loads, each a module and a file, timed in turns into one host image.
struct PairedLoad {
    const ModuleLibrary& module;
    std::string path;
    int32_t kind;
};

struct PairedTimes {
    std::vector<double> seconds[2];
};

PairedTimes time_in_turns(benchmark::State& state, const PairedLoad (&loads)[2], size_t image_bytes) {
    std::vector<unsigned char> image(image_bytes, 1);
    LoadOptions host;
    host.keep_pixels = false;
    host.keep_events = false;
    host.image = image.data();
    const auto timed_load = [&](const PairedLoad& load) {
        const auto start = std::chrono::steady_clock::now();
        const LoadRecord record = load_with(load.module, load.path, host);
        if (record.status != STATUS_OK || record.kind != load.kind) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.data());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (const PairedLoad& load : loads) timed_load(load);  // warm the file cache

    // Each goes first every other turn, so that neither gains from the state
    // the other leaves behind. Only the first load's time is the benchmark's.
    PairedTimes times;
    bool first_leads = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (turn == 0) == first_leads ? 0 : 1;
            times.seconds[which].push_back(timed_load(loads[which]));
        }
        state.SetIterationTime(times.seconds[0].back());
        first_leads = !first_leads;
    }
    return times;
}

std::string measured_label(const Measured& measured) {
    return std::string(measured.layout.name) + (measured.palette_alpha ? " (palette alpha)" : "") + " " +
           KIND_NAMES[measured.kind()];
}

void BM_every_layout_beside_yardstick(benchmark::State& state) {
    const Measured measured = measured_layout(size_t(state.range(0)));
    const int32_t kind = measured.kind();
    const file_format::FileLayout& yardstick = file_format::layout_named(YARDSTICKS[kind]);
    state.SetLabel(measured_label(measured) + " beside " + yardstick.name);

    const PairedLoad loads[2] = {{bench_module(), bench_layout_file(measured.layout, measured.palette_alpha), kind},
                                 {bench_module(), bench_layout_file(yardstick, false), yardstick.kind}};
    // RGB_F32's yardstick delivers four floats a pixel.
    const PairedTimes times = time_in_turns(state, loads, BENCH_PIXELS * kind_bytes_per_pixel[yardstick.kind]);
    if (times.seconds[0].empty()) return;  // a failed load stopped the run
    const double seconds = median(times.seconds[0]);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(BENCH_PIXELS));
    state.counters["MPix_s"] = double(BENCH_PIXELS) / seconds / 1e6;
    state.counters["vs_memcpy_out"] = bench_memcpy_seconds(BENCH_PIXELS * kind_bytes_per_pixel[kind]) / seconds;
    state.counters["vs_yardstick"] = median(times.seconds[1]) / seconds;
    state.counters["vs_yardstick_fastest"] = *std::min_element(times.seconds[1].begin(), times.seconds[1].end()) /
                                             *std::min_element(times.seconds[0].begin(), times.seconds[0].end());
}

// The build named by QV_DDS_BENCH_BEFORE, opened once.
const ModuleLibrary& module_before() {
    static ModuleLibrary library;
    static const bool opened = [] {
        std::string error;
        if (library.open(std::getenv("QV_DDS_BENCH_BEFORE"), error)) return true;
        std::fprintf(stderr, "QV_DDS_BENCH_BEFORE: %s\n", error.c_str());
        return false;
    }();
    if (!opened) std::abort();
    return library;
}

void BM_every_layout_before_and_after(benchmark::State& state) {
    const Measured measured = measured_layout(size_t(state.range(0)));
    state.SetLabel(measured_label(measured));
    const std::string path = bench_layout_file(measured.layout, measured.palette_alpha);
    const PairedLoad loads[2] = {{bench_module(), path, measured.kind()}, {module_before(), path, measured.kind()}};
    const PairedTimes times = time_in_turns(state, loads, BENCH_PIXELS * kind_bytes_per_pixel[measured.kind()]);
    if (times.seconds[0].empty()) return;
    state.counters["vs_before"] = median(times.seconds[1]) / median(times.seconds[0]);
    state.counters["before_ms"] = median(times.seconds[1]) * 1e3;
    state.counters["after_ms"] = median(times.seconds[0]) * 1e3;
}

BENCHMARK(BM_every_layout_beside_yardstick)
    ->DenseRange(0, int64_t(std::size(file_format::FILE_LAYOUTS)))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0);

// Registered only when there is an earlier build to compare with.
const bool BEFORE_AND_AFTER_REGISTERED = [] {
    if (std::getenv("QV_DDS_BENCH_BEFORE") == nullptr) return false;
    benchmark::RegisterBenchmark("BM_every_layout_before_and_after", BM_every_layout_before_and_after)
        ->DenseRange(0, int64_t(std::size(file_format::FILE_LAYOUTS)))
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(1.0);
    return true;
}();

}  // namespace
