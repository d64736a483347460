// The instruction-set paths of the module under test: it exports
// qv_dds_simd_limit, which caps the path it runs and returns the one it
// then runs (capping it to one it cannot run leaves it at a lower one).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_env.h"

using SimdLimit = int (*)(int);

inline const char* const LEVEL_NAMES[] = {"scalar", "sse2", "ssse3", "avx2"};

// The levels the module accepts here.
inline std::vector<int> runnable_levels() {
    const auto limit = reinterpret_cast<SimdLimit>(test_module().symbol("qv_dds_simd_limit"));
    if (limit == nullptr) {
        ADD_FAILURE() << "the module exports no qv_dds_simd_limit";
        return {};
    }
    std::vector<int> levels;
    for (int level = 0; level < 4; ++level)
        if (limit(level) == level) levels.push_back(level);
    limit(3);
    return levels;
}

// Runs `body` with the module capped to each runnable level, then uncapped.
template <typename Body>
void on_every_path(Body body) {
    const auto limit = reinterpret_cast<SimdLimit>(test_module().symbol("qv_dds_simd_limit"));
    for (int level : runnable_levels()) {
        SCOPED_TRACE(LEVEL_NAMES[level]);
        limit(level);
        body();
    }
    if (limit) limit(3);
}
