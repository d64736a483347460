// The instruction sets a kernel function is compiled for, beyond the
// baseline x86-64 (SSE2) the rest of the module is built for. Only functions
// so marked use them, and simd_level() runs them only where the processor
// has them; the AVX2 level requires F16C as well, so its kernels may use it.
#pragma once

#define QV_SSSE3 __attribute__((target("ssse3")))
#define QV_AVX2 __attribute__((target("avx2,f16c")))
