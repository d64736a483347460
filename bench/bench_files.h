// The files and baselines the load benchmarks share: 4096 x 4096 files of
// pseudo-random pixels in any layout, written once per run into a temporary
// folder that goes when the program ends, and a memcpy of a host image's
// bytes timed in the same run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/file_format/file_layouts.h"

inline constexpr uint32_t BENCH_SIDE = 4096;
inline constexpr size_t BENCH_PIXELS = size_t(BENCH_SIDE) * BENCH_SIDE;

// The surface bytes of a layout's file: pixels (or blocks) that vary, halves
// kept finite and moderate.
std::vector<char> bench_pixel_data(const file_format::FileLayout& layout);

// The path of the layout's file. A palette layout has a full palette,
// opaque unless `palette_alpha`.
std::string bench_layout_file(const file_format::FileLayout& layout, bool palette_alpha = false);

// The fastest of three memcpys of `bytes`, in seconds.
double bench_memcpy_seconds(size_t bytes);
