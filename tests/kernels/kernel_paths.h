// The instruction-set paths that this processor can run, for tests that try
// every kernel of every path against the rules.
#pragma once

#include <string>
#include <vector>

#include "loader/cpu_features.h"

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

inline std::string level_name(SimdLevel level) {
    constexpr const char* NAMES[SIMD_LEVEL_COUNT] = {"scalar", "sse2", "ssse3", "avx2"};
    return NAMES[int(level)];
}
