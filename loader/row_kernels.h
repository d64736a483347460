// Vector bulk of the row conversions that dominate loading, per instruction
// set. A kernel converts the first pixels of a row, as many whole vectors as
// fit without reading or writing one byte past the file row or the host row,
// and returns how many; the scalar converter does the rest of the row. Each
// gives the scalar converter's bytes. A kernel may be given one row as both
// arguments where the layout converts in place.
#pragma once

#include <cstdint>

#include "loader/cpu_features.h"

using RowKernel = uint32_t (*)(const uint8_t* file_row, uint8_t* host_row, uint32_t width);

struct RowKernels {
    RowKernel r8g8b8 = nullptr;         // B, G, R to R, G, B (in place)
    RowKernel r5g6b5 = nullptr;         // to RGB8
    RowKernel a1r5g5b5 = nullptr;       // to RGBA8
    RowKernel x1r5g5b5 = nullptr;       // to RGB8
    RowKernel a4r4g4b4 = nullptr;       // to RGBA8
    RowKernel x4r4g4b4 = nullptr;       // to RGB8
    RowKernel a16b16g16r16 = nullptr;   // 16-bit words to RGBA floats
    RowKernel l16 = nullptr;            // 16-bit word to one float
    RowKernel a16b16g16r16f = nullptr;  // halves to RGBA floats
    RowKernel r16f = nullptr;           // half to one float
    RowKernel a2b10g10r10 = nullptr;    // to RGBA floats, red from bits 20-29
    RowKernel a2r10g10b10 = nullptr;    // to RGBA floats, red from bits 0-9
    RowKernel a8r8g8b8 = nullptr;       // B, G, R, A to R, G, B, A (in place)
};

// Each level's table lists the kernels it improves on and leaves the rest
// null for the level below.
extern const RowKernels ROW_KERNELS_SSE2;
extern const RowKernels ROW_KERNELS_SSSE3;
extern const RowKernels ROW_KERNELS_AVX2;

// The best kernel of a level for one conversion; at the scalar level one
// that converts nothing, leaving the whole row to the scalar converter.
RowKernel row_kernel(SimdLevel level, RowKernel RowKernels::*conversion);
