// Which kernel each instruction-set level runs, for the block decoders and
// the row kernels alike: one table per level, one field per DXT variant and
// per accelerated layout. A level's table names only what it improves on; a
// field it leaves out falls to the level below. The scalar level has every
// block decoder and no row kernel, since the scalar converters do the row.
#pragma once

#include "loader/cpu_features.h"
#include "loader/dxt_kernels.h"
#include "loader/row_kernels.h"

struct KernelTable {
    BlockRowDecoder dxt1 = nullptr;     // DXT1
    BlockRowDecoder dxt3 = nullptr;     // DXT2, DXT3
    BlockRowDecoder dxt5 = nullptr;     // DXT4, DXT5
    RowKernel r8g8b8 = nullptr;         // B, G, R to R, G, B (in place)
    RowKernel a8r8g8b8 = nullptr;       // B, G, R, A to R, G, B, A (in place)
    RowKernel x8r8g8b8 = nullptr;       // B, G, R, X to R, G, B
    RowKernel x8b8g8r8 = nullptr;       // R, G, B, X to R, G, B
    RowKernel r5g6b5 = nullptr;         // to RGB8
    RowKernel a1r5g5b5 = nullptr;       // to RGBA8
    RowKernel x1r5g5b5 = nullptr;       // to RGB8
    RowKernel a4r4g4b4 = nullptr;       // to RGBA8
    RowKernel x4r4g4b4 = nullptr;       // to RGB8
    RowKernel a8l8 = nullptr;           // to RGBA8
    RowKernel a4l4 = nullptr;           // to RGBA8
    RowKernel a8r3g3b2 = nullptr;       // to RGBA8
    RowKernel r3g3b2 = nullptr;         // to RGB8
    RowKernel a16b16g16r16 = nullptr;   // 16-bit words to RGBA floats
    RowKernel l16 = nullptr;            // 16-bit word to one float
    RowKernel g16r16 = nullptr;         // two 16-bit words to R, G, +0.0
    RowKernel a16b16g16r16f = nullptr;  // halves to RGBA floats
    RowKernel r16f = nullptr;           // half to one float
    RowKernel g16r16f = nullptr;        // two halves to R, G, +0.0
    RowKernel a2b10g10r10 = nullptr;    // to RGBA floats, red from bits 20-29
    RowKernel a2r10g10b10 = nullptr;    // to RGBA floats, red from bits 0-9
};

// A field of the tables, as a layout names the kernel it uses.
template <typename Kernel>
using KernelSlot = Kernel KernelTable::*;

// The block decoder that `level` runs for a variant.
BlockRowDecoder kernel_for(SimdLevel level, KernelSlot<BlockRowDecoder> slot);

// The row kernel that `level` runs for a layout; where no level up to it has
// one, a kernel that converts nothing and leaves the row to the scalar
// converter.
RowKernel kernel_for(SimdLevel level, KernelSlot<RowKernel> slot);
