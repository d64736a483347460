/*
 * Keeps one table of kernel pointers per instruction-set level and finds the kernel for a level
 * and a slot, which is a pointer to a KernelTable member. The search starts at the asked level and
 * steps down to the first table with a non-null entry. A table may therefore name only kernels
 * that its own level and every higher one can run.
 */
#include "loader/kernel_tables.h"

namespace {

constexpr KernelTable SCALAR{
    .dxt1 = decode_dxt1_row_scalar,
    .dxt3 = decode_dxt3_row_scalar,
    .dxt5 = decode_dxt5_row_scalar,
};

constexpr KernelTable SSE2{
    .dxt1 = decode_dxt1_row_sse2,
    .dxt3 = decode_dxt3_row_sse2,
    .dxt5 = decode_dxt5_row_sse2,
    .r8g8b8 = r8g8b8_sse2,
    .a8r8g8b8 = a8r8g8b8_sse2,
    .x8r8g8b8 = x8r8g8b8_sse2,
    .x8b8g8r8 = x8b8g8r8_sse2,
    .r5g6b5 = r5g6b5_sse2,
    .a1r5g5b5 = a1r5g5b5_sse2,
    .x1r5g5b5 = x1r5g5b5_sse2,
    .a4r4g4b4 = a4r4g4b4_sse2,
    .x4r4g4b4 = x4r4g4b4_sse2,
    .a8l8 = a8l8_sse2,
    .a4l4 = a4l4_sse2,
    .a8r3g3b2 = a8r3g3b2_sse2,
    .r3g3b2 = r3g3b2_sse2,
    .a16b16g16r16 = a16b16g16r16_sse2,
    .l16 = l16_sse2,
    .g16r16 = g16r16_sse2,
    .a16b16g16r16f = a16b16g16r16f_sse2,
    .r16f = r16f_sse2,
    .g16r16f = g16r16f_sse2,
    .a2b10g10r10 = a2b10g10r10_sse2,
    .a2r10g10b10 = a2r10g10b10_sse2,
};

// Byte shuffles pay for the 24-bit host rows and the red/blue swap only;
// blocks keep SSE2's.
constexpr KernelTable SSSE3{
    .r8g8b8 = r8g8b8_ssse3,
    .a8r8g8b8 = a8r8g8b8_ssse3,
    .x8r8g8b8 = x8r8g8b8_ssse3,
    .x8b8g8r8 = x8b8g8r8_ssse3,
    .r5g6b5 = r5g6b5_ssse3,
    .x1r5g5b5 = x1r5g5b5_ssse3,
    .x4r4g4b4 = x4r4g4b4_ssse3,
    .r3g3b2 = r3g3b2_ssse3,
};

constexpr KernelTable AVX2{
    .dxt1 = decode_dxt1_row_avx2,
    .dxt3 = decode_dxt3_row_avx2,
    .dxt5 = decode_dxt5_row_avx2,
    .r8g8b8 = r8g8b8_avx2,
    .a8r8g8b8 = a8r8g8b8_avx2,
    .x8r8g8b8 = x8r8g8b8_avx2,
    .x8b8g8r8 = x8b8g8r8_avx2,
    .r5g6b5 = r5g6b5_avx2,
    .x1r5g5b5 = x1r5g5b5_avx2,
    .x4r4g4b4 = x4r4g4b4_avx2,
    .r3g3b2 = r3g3b2_avx2,
    .a16b16g16r16 = a16b16g16r16_avx2,
    .l16 = l16_avx2,
    .g16r16 = g16r16_avx2,
    .a16b16g16r16f = a16b16g16r16f_avx2,
    .r16f = r16f_avx2,
    .g16r16f = g16r16f_avx2,
};

// By SimdLevel.
constexpr const KernelTable* LEVELS[SIMD_LEVEL_COUNT] = {&SCALAR, &SSE2, &SSSE3, &AVX2};

// A LEVELS list shorter than SIMD_LEVEL_COUNT would be filled up with nulls, which best()
// dereferences.
static_assert(
    [] {
        for (const KernelTable* level : LEVELS)
            if (level == nullptr) return false;
        return true;
    }(),
    "a table for every level");

// With AVX2 and a8l8, the AVX2 and SSSE3 tables hold null, so the result is a8l8_sse2.
template <typename Kernel>
Kernel best(SimdLevel level, KernelSlot<Kernel> slot) {
    // The index is signed so that it can pass below 0 and end the loop.
    for (int at = static_cast<int>(level); at >= 0; --at)
        if (const Kernel kernel = LEVELS[at]->*slot) return kernel;
    return nullptr;
}

uint32_t no_row_kernel(const uint8_t*, uint8_t*, uint32_t) { return 0; }

}  // namespace

// Needs no fallback kernel: the scalar table fills all three block fields, so the search ends
// there at the latest.
BlockRowDecoder kernel_for(SimdLevel level, KernelSlot<BlockRowDecoder> slot) { return best(level, slot); }

RowKernel kernel_for(SimdLevel level, KernelSlot<RowKernel> slot) {
    const RowKernel kernel = best(level, slot);
    return kernel != nullptr ? kernel : no_row_kernel;
}
