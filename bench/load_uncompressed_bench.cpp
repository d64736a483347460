// Loading 4096 x 4096 uncompressed files through the module into a host that
// copies every row into its own image, against memcpy of the same file bytes
// in the same run. items_per_second is pixels per second for both, so the
// rates compare directly; each load benchmark also reports its rate as a
// fraction of the memcpy rate (vs_memcpy; vs_memcpy_out against a memcpy of
// the output bytes) and the growth of the process's
// peak resident memory during the loads (peak_growth_KiB), which is what the
// loader holds beyond the file cache. BM_read_rows is the floor that reading
// and copying alone set, without the module.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "plugin/image_sink.h"
#include "plugin/module_descriptor.h"
#include "bench/bench_files.h"
#include "bench/bench_module.h"
#include "tools/file_format/file_layouts.h"
#include "tools/host/host_jobs.h"
#include "tools/host/module_library.h"

namespace {

constexpr uint32_t SIDE = BENCH_SIDE;
constexpr size_t PIXELS = BENCH_PIXELS;

// Signatures, sizes and kinds are the layout table's rows.
struct BenchLayout {
    const file_format::FileLayout& layout;
    const char* name = layout.name;
    uint32_t file_bytes = layout.file_bytes;
    uint32_t host_bytes = kind_bytes_per_pixel[layout.kind];
};

const BenchLayout LAYOUTS[] = {
    {file_format::layout_named("A8R8G8B8")},
    {file_format::layout_named("R8G8B8")},
    {file_format::layout_named("R5G6B5")},
    {file_format::layout_named("A16B16G16R16F")},
    // Pass-through: what reading and delivering alone costs.
    {file_format::layout_named("A8B8G8R8")},
    // Pass-through with R8G8B8's 3 bytes a pixel.
    {file_format::layout_named("B8G8R8")},
};

std::vector<char> pixel_data(const BenchLayout& l) { return bench_pixel_data(l.layout); }

std::string bench_file(const BenchLayout& l) { return bench_layout_file(l.layout); }

// Resident memory from /proc, in KiB; 0 where that is not available.
long proc_status_kib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0) return std::stol(line.substr(n + 1));
    return 0;
}

void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The seconds of a memcpy of one image of `l`'s output bytes.
double memcpy_out_seconds(const BenchLayout& l) { return bench_memcpy_seconds(PIXELS * l.host_bytes); }

// The shared host, copying each row into the caller's image and keeping nothing else.
LoadOptions copying_host(std::vector<unsigned char>& image) {
    LoadOptions host;
    host.keep_pixels = false;
    host.keep_events = false;
    host.image = image.data();
    return host;
}

void BM_load(benchmark::State& state) {
    const BenchLayout& l = LAYOUTS[state.range(0)];
    state.SetLabel(l.name);
    const std::string path = bench_file(l);
    // The shared host copies each row into the host's image.
    std::vector<unsigned char> image(PIXELS * l.host_bytes, 1);
    const LoadOptions host = copying_host(image);

    load_with(bench_module(), path, host);  // warm the file cache
    reset_peak_rss();
    const long resident_before = proc_status_kib("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (load_with(bench_module(), path, host).status != STATUS_OK) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.data());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = proc_status_kib("VmHWM:");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(PIXELS));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PIXELS * l.file_bytes));
    state.counters["peak_growth_KiB"] = double(peak - resident_before);

    // The baseline, timed here as well so the ratio comes from one moment of a shared machine.
    const double memcpy_rate = double(PIXELS) / bench_memcpy_seconds(PIXELS * l.file_bytes);
    const double load_rate = double(state.iterations()) * double(PIXELS) / seconds;
    state.counters["memcpy_MPix_s"] = memcpy_rate / 1e6;
    state.counters["vs_memcpy"] = load_rate / memcpy_rate;
    // Against a copy of the output bytes instead, where the host pixel is wider than the file pixel.
    state.counters["vs_memcpy_out"] = load_rate * memcpy_out_seconds(l) / double(PIXELS);
}

// A converting load and the pass-through load of the same bytes a pixel,
// taken in turns within one run so that both meet the same moments of a
// shared machine. The converting load's time is the benchmark's;
// vs_pass_through is the pass-through load's median time over the converting
// load's (1: converting costs nothing beyond reading and delivering) and
// vs_pass_through_fastest the same of the fastest loads, which other work on
// the machine disturbs least; vs_memcpy_out and pass_through_vs_memcpy_out
// give each load's median rate as a fraction of a memcpy of the output bytes,
// timed in the same run.
struct LoadPair {
    int converting, pass_through;  // rows of LAYOUTS
};
const LoadPair PAIRS[] = {{0, 4}, {1, 5}};  // A8R8G8B8 | A8B8G8R8, R8G8B8 | B8G8R8

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_load_beside_pass_through(benchmark::State& state) {
    const BenchLayout& converting = LAYOUTS[PAIRS[state.range(0)].converting];
    const BenchLayout& pass_through = LAYOUTS[PAIRS[state.range(0)].pass_through];
    state.SetLabel(std::string(converting.name) + " beside " + pass_through.name);
    const std::string paths[2] = {bench_file(converting), bench_file(pass_through)};
    std::vector<unsigned char> image(PIXELS * converting.host_bytes, 1);
    const LoadOptions host = copying_host(image);
    const auto timed_load = [&](const std::string& path) {
        const auto start = std::chrono::steady_clock::now();
        if (load_with(bench_module(), path, host).status != STATUS_OK) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.data());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (const std::string& path : paths) timed_load(path);  // warm the file cache

    std::vector<double> times[2];
    for (auto _ : state) {
        times[0].push_back(timed_load(paths[0]));
        state.SetIterationTime(times[0].back());
        times[1].push_back(timed_load(paths[1]));  // outside the benchmark's time
    }
    if (times[0].empty()) return;  // a failed load stopped the run
    const double converting_seconds = median(times[0]), pass_through_seconds = median(times[1]);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(PIXELS));
    state.counters["pass_through_ms"] = pass_through_seconds * 1e3;
    state.counters["vs_pass_through"] = pass_through_seconds / converting_seconds;
    state.counters["vs_pass_through_fastest"] =
        *std::min_element(times[1].begin(), times[1].end()) / *std::min_element(times[0].begin(), times[0].end());
    const double memcpy_out = memcpy_out_seconds(converting);
    state.counters["vs_memcpy_out"] = memcpy_out / converting_seconds;
    state.counters["pass_through_vs_memcpy_out"] = memcpy_out / pass_through_seconds;
}

void BM_memcpy(benchmark::State& state) {
    const BenchLayout& l = LAYOUTS[state.range(0)];
    state.SetLabel(l.name);
    const std::vector<char> file_bytes = pixel_data(l);
    std::vector<char> copy(file_bytes.size(), 1);
    for (auto _ : state) {
        std::memcpy(copy.data(), file_bytes.data(), file_bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(PIXELS));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes.size()));
}

// The floor for any loader with this host: the file's rows read one request
// each into an aligned buffer and copied into the image, no conversion.
void BM_read_rows(benchmark::State& state) {
    const BenchLayout& l = LAYOUTS[state.range(0)];
    state.SetLabel(l.name);
    const std::string path = bench_file(l);
    const size_t row_bytes = size_t(SIDE) * l.file_bytes;
    std::vector<unsigned char> image(PIXELS * l.file_bytes, 1);
    // The row buffer on cache lines of its own, as the loader's is.
    struct alignas(64) Line {
        unsigned char bytes[64];
    };
    std::vector<Line> lines((row_bytes + 63) / 64);
    unsigned char* const row = reinterpret_cast<unsigned char*>(lines.data());
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::setvbuf(file, nullptr, _IONBF, 0);
        std::fseek(file, 128, SEEK_SET);
        for (uint32_t y = 0; y < SIDE; ++y) {
            if (std::fread(row, 1, row_bytes, file) != row_bytes) state.SkipWithError("short file");
            std::memcpy(image.data() + y * row_bytes, row, row_bytes);
        }
        std::fclose(file);
        benchmark::DoNotOptimize(image.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(PIXELS));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PIXELS * l.file_bytes));
}

BENCHMARK(BM_memcpy)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_read_rows)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_load)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
// Two seconds of loads in turns: some fifty pairs for medians that hold still.
BENCHMARK(BM_load_beside_pass_through)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace
