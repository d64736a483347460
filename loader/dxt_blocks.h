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

struct DxtVariant {
    uint32_t block_bytes;
    BlockRowDecoder decode_row;
};

// Null for the layouts that are not block-compressed.
const DxtVariant* dxt_variant(PixelLayout layout);
