// The DXT1 to DXT5 layouts as the block reader sees them: the size each
// block steps by and the decoder of the kernel tables that turns a row of
// 4x4 blocks into RGBA8 pixels.
#pragma once

#include <cstdint>

#include "dds/pixel_layout.h"
#include "loader/kernel_tables.h"

struct DxtVariant {
    uint32_t block_bytes;
    KernelSlot<BlockRowDecoder> decoder;
};

// DXT2 and DXT4 differ from DXT3 and DXT5 only in declaring premultiplied
// colour, which is delivered as stored; they share these decoders.
inline constexpr DxtVariant DXT1_BLOCKS{pixel_layout_info(PixelLayout::DXT1).file_bytes, &KernelTable::dxt1};
inline constexpr DxtVariant DXT3_BLOCKS{pixel_layout_info(PixelLayout::DXT3).file_bytes, &KernelTable::dxt3};
inline constexpr DxtVariant DXT5_BLOCKS{pixel_layout_info(PixelLayout::DXT5).file_bytes, &KernelTable::dxt5};
