// The instruction-set paths that this processor can run, for tests that try
// every kernel of every path against the rules.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "loader/cpu_features.h"
#include "loader/kernel_tables.h"

// Under a sanitizer the sweeps shrink: the sanitizers look for reads and
// writes out of bounds and for races, which the full widths and odd
// addresses already show, while the rules' coverage is the native run's job.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int SWEEP_SHARE = 8;
#else
inline constexpr int SWEEP_SHARE = 1;
#endif

inline std::vector<SimdLevel> runnable_levels() {
    std::vector<SimdLevel> levels;
    for (int level = 0; level <= int(supported_simd_level()); ++level) levels.push_back(SimdLevel(level));
    return levels;
}

// The kernels that the runnable paths run for `slot`, one per kernel that
// differs from the level's below it (a level that names none runs the one
// below), with the lowest level that runs it.
template <typename Kernel, typename Slot>
std::vector<std::pair<SimdLevel, Kernel>> distinct_kernels(Slot slot) {
    std::vector<std::pair<SimdLevel, Kernel>> found;
    for (SimdLevel level : runnable_levels()) {
        const Kernel kernel = kernel_for(level, slot);
        if (found.empty() || found.back().second != kernel) found.emplace_back(level, kernel);
    }
    return found;
}

inline std::string level_name(SimdLevel level) {
    constexpr const char* NAMES[SIMD_LEVEL_COUNT] = {"scalar", "sse2", "ssse3", "avx2"};
    return NAMES[int(level)];
}
