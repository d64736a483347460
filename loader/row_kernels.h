// Vector bulk of the row conversions that dominate loading, per instruction
// set. A kernel converts the first pixels of a row, as many whole vectors as
// fit without reading or writing one byte past the file row or the host row,
// and returns how many; the scalar converter does the rest of the row. Each
// gives the scalar converter's bytes. A kernel may be given one row as both
// arguments where the layout converts in place. loader/kernel_tables.h says
// which one each level runs.
#pragma once

#include <cstdint>

using RowKernelFunction = uint32_t(const uint8_t* file_row, uint8_t* host_row, uint32_t width);
using RowKernel = RowKernelFunction*;

// Channels widened in 16-bit lanes, floats from 16-bit and 10-bit fields.
RowKernelFunction r8g8b8_sse2, a8r8g8b8_sse2, x8r8g8b8_sse2, x8b8g8r8_sse2, r5g6b5_sse2, a1r5g5b5_sse2, x1r5g5b5_sse2,
    a4r4g4b4_sse2, x4r4g4b4_sse2, a8l8_sse2, a4l4_sse2, a8r3g3b2_sse2, r3g3b2_sse2, a16b16g16r16_sse2, l16_sse2,
    g16r16_sse2, a16b16g16r16f_sse2, r16f_sse2, g16r16f_sse2, a2b10g10r10_sse2, a2r10g10b10_sse2;
// The 24-bit reordering and packing as byte shuffles.
RowKernelFunction r8g8b8_ssse3, a8r8g8b8_ssse3, x8r8g8b8_ssse3, x8b8g8r8_ssse3, r5g6b5_ssse3, x1r5g5b5_ssse3,
    x4r4g4b4_ssse3, r3g3b2_ssse3;
// Eight 16-bit values per step, halves through F16C.
RowKernelFunction r8g8b8_avx2, a8r8g8b8_avx2, x8r8g8b8_avx2, x8b8g8r8_avx2, a16b16g16r16_avx2, l16_avx2, g16r16_avx2,
    a16b16g16r16f_avx2, r16f_avx2, g16r16f_avx2;
// Sixteen packed pixels per step into R, G, B.
RowKernelFunction r5g6b5_avx2, x1r5g5b5_avx2, x4r4g4b4_avx2, r3g3b2_avx2;
