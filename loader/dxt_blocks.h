// Block-row decoders of the DXT1 to DXT5 layouts: 4x4 blocks of 8 (DXT1) or 16
// bytes into RGBA8 pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dds/pixel_layout.h"

// Decodes `count` consecutive blocks side by side, block j into pixel columns
// 4j to 4j + 3 of four pixel rows `stride` bytes apart. Every bit pattern
// decodes; nothing outside those 4 x 4 * count pixels is written.
using BlockRowDecoder = void (*)(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride);

// One way of decoding blocks, with the block size it steps by.
struct DxtVariant {
    uint32_t block_bytes;
    BlockRowDecoder decode_row;
};

void decode_dxt1_block_row(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride);
void decode_dxt3_block_row(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride);
void decode_dxt5_block_row(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride);

// One colour part (DXT1); explicit 4-bit alpha and a colour part (DXT2, DXT3);
// interpolated alpha and a colour part (DXT4, DXT5).
inline constexpr DxtVariant DXT1_BLOCKS{pixel_layout_info(PixelLayout::DXT1).file_bytes, decode_dxt1_block_row};
inline constexpr DxtVariant DXT3_BLOCKS{pixel_layout_info(PixelLayout::DXT3).file_bytes, decode_dxt3_block_row};
inline constexpr DxtVariant DXT5_BLOCKS{pixel_layout_info(PixelLayout::DXT5).file_bytes, decode_dxt5_block_row};
