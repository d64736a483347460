// Saving a 4096 x 4096 image through the module, rows in order and in reverse,
// against plain fwrite of the same file bytes into the same folder. Every
// iteration writes a fresh file; removing it is not timed. Arguments: the
// image kind, and for the baseline its stream buffer in KiB (0: default).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_module.h"
#include "tools/host/host_jobs.h"
#include "tools/host/module_library.h"

namespace {

constexpr uint32_t SIDE = 4096;

std::string bench_path(const char* name) {
    static const std::filesystem::path dir = [] {
        auto path = std::filesystem::temp_directory_path() / "qv_dds_save_bench";
        std::filesystem::create_directories(path);
        return path;
    }();
    return (dir / name).string();
}

uint32_t file_pixel_bytes(int32_t kind) { return kind == KIND_RGBA_F32 ? 16 : kind_bytes_per_pixel[kind]; }

// Any bytes will do: the saver copies floats bit for bit.
std::vector<uint8_t> patterned(size_t bytes) {
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i) data[i] = uint8_t(i * 131 + (i >> 12));
    return data;
}

void remove_untimed(benchmark::State& state, const std::string& path) {
    state.PauseTiming();
    std::remove(path.c_str());
    state.ResumeTiming();
}

// The baseline: a 128-byte header, then the file rows, one fwrite each, with
// the stream's default buffer or (second argument, in KiB) one of that size.
void BM_fwrite_baseline(benchmark::State& state) {
    const auto kind = int32_t(state.range(0));
    std::vector<char> buffer(size_t(state.range(1)) << 10);
    const size_t row_bytes = size_t(SIDE) * file_pixel_bytes(kind);
    const std::vector<uint8_t> rows = patterned(row_bytes * SIDE);
    const uint8_t header[128] = {'D', 'D', 'S', ' '};
    const std::string path = bench_path("baseline.dds");
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file != nullptr && !buffer.empty()) std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
        bool ok = file != nullptr && std::fwrite(header, 1, sizeof header, file) == sizeof header;
        for (uint32_t y = 0; ok && y < SIDE; ++y)
            ok = std::fwrite(&rows[y * row_bytes], 1, row_bytes, file) == row_bytes;
        if (file != nullptr) ok = std::fclose(file) == 0 && ok;
        if (!ok) state.SkipWithError("fwrite failed");
        remove_untimed(state, path);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(128 + row_bytes * SIDE));
}

void save_image(benchmark::State& state, bool reverse) {
    const auto kind = int32_t(state.range(0));
    const size_t host_row = size_t(SIDE) * kind_bytes_per_pixel[kind];
    const std::vector<uint8_t> image = patterned(host_row * SIDE);
    const std::string path = bench_path(reverse ? "reverse.dds" : "in_order.dds");
    const ExportScript script = [&](ImageSink& sink) {
        sink_set_size(sink, SIDE, SIDE);
        for (uint32_t i = 0; i < SIDE; ++i) {
            const uint32_t y = reverse ? SIDE - 1 - i : i;
            if (sink_put_row(sink, int32_t(y), &image[y * host_row]) != 0) return;
        }
    };
    for (auto _ : state) {
        const SaveRecord record = save_with(bench_module(), path, kind, script);
        if (record.status != STATUS_OK) state.SkipWithError("save failed");
        remove_untimed(state, path);
    }
    const size_t file_bytes = 128 + size_t(SIDE) * SIDE * file_pixel_bytes(kind);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes));
}

void BM_save_in_order(benchmark::State& state) { save_image(state, false); }
void BM_save_reverse(benchmark::State& state) { save_image(state, true); }

void kinds(benchmark::internal::Benchmark* b) {
    for (int32_t kind : {KIND_RGBA8, KIND_RGB8, KIND_RGBA_F32}) b->Arg(kind);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

void kinds_and_buffers(benchmark::internal::Benchmark* b) {
    for (int32_t kind : {KIND_RGBA8, KIND_RGB8, KIND_RGBA_F32}) b->Args({kind, 0})->Args({kind, 256});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_fwrite_baseline)->Apply(kinds_and_buffers);
BENCHMARK(BM_save_in_order)->Apply(kinds);
BENCHMARK(BM_save_reverse)->Apply(kinds);
