/*
 * Finds a conversion's kernel by walking from the given SIMD level down to the first table that
 * fills its slot.
 */
#include "loader/row_kernels.h"

namespace {

uint32_t no_row_kernel(const uint8_t*, uint8_t*, uint32_t) { return 0; }

constexpr RowKernels NO_KERNELS{};

// By SimdLevel.
constexpr const RowKernels* TABLES[SIMD_LEVEL_COUNT] = {&NO_KERNELS, &ROW_KERNELS_SSE2, &ROW_KERNELS_SSSE3,
                                                       &ROW_KERNELS_AVX2};

}  // namespace

RowKernel row_kernel(SimdLevel level, RowKernel RowKernels::*conversion) {
    for (int at = int(level); at > 0; --at)
        if (RowKernel kernel = TABLES[at]->*conversion) return kernel;
    // The result is never null; this fallback converts zero pixels, leaving the scalar converter
    // the whole row.
    return no_row_kernel;
}
