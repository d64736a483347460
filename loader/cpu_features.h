// Which instruction sets the row and block kernels may use. Chosen once per
// process on first use from the processor's own report; nothing runs when
// the module is loaded.
#pragma once

#include <cstdint>

// Ordered: each level includes the ones below it. Every x86-64 processor
// has SSE2; the AVX2 level also needs F16C.
enum class SimdLevel : uint8_t { scalar, sse2, ssse3, avx2 };
constexpr int SIMD_LEVEL_COUNT = 4;

// The level the kernels use in this process.
SimdLevel simd_level();

// What the processor and the operating system support, whatever the cap.
SimdLevel supported_simd_level();

#if defined(QV_DDS_SIMD_CONTROL)
// Test builds only: caps the level for every later call in the process and
// returns the level then in use.
extern "C" int qv_dds_simd_limit(int level);
#endif
