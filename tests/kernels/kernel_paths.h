// The instruction-set paths that this processor can run, for tests that try
// every kernel of every path against the rules.
#pragma once

#include <string>
#include <vector>

#include "loader/cpu_features.h"

inline std::vector<SimdLevel> runnable_levels() {
    std::vector<SimdLevel> levels;
    for (int level = 0; level <= int(supported_simd_level()); ++level) levels.push_back(SimdLevel(level));
    return levels;
}

inline std::string level_name(SimdLevel level) {
    constexpr const char* NAMES[SIMD_LEVEL_COUNT] = {"scalar", "sse2", "ssse3", "avx2"};
    return NAMES[int(level)];
}
