// How the loader reads each pixel layout: one row per layout, in PixelLayout
// order, naming the layout's shape, which picks the reader that runs the
// load, and what that reader needs for this layout. docs/adding-a-layout.md
// is the checklist for a new layout, this row and its vector kernel among
// the steps.
#pragma once

#include <cstdint>

#include "dds/pixel_layout.h"
#include "loader/dxt_blocks.h"
#include "loader/row_conversions.h"
#include "boundary/image_kind_table.h"

// How a layout's pixels lie in the file, and so which reader runs the load:
// read_uncompressed_image, read_dxt_image or read_palette_image.
enum class LayoutShape : uint8_t { rows, blocks, palette };

// Palette pixels into RGBA8 host pixels; `palette` is 256 entries R, G, B, A.
using PaletteRowConverter = void (*)(const uint8_t* file_row, uint8_t* host_row, uint32_t width,
                                     const uint8_t* palette);

// What a palette image goes to the host as.
struct PaletteOutput {
    ImageKind kind;
    // Null: the index rows go as they are, behind the palette itself.
    PaletteRowConverter convert;
};

struct LayoutReader {
    PixelLayout layout;
    // Bytes a pixel in the file; a 4x4 block's for the block layouts.
    uint32_t file_bytes;
    LayoutShape shape;
    // The host kind; for a palette layout, the kind with an opaque palette.
    ImageKind kind;
    // Uncompressed: the file row into the host row, null when the file row is the
    // host row. An in-place converter is given the file row as its host row.
    RowConverter convert;
    bool in_place;
    // Uncompressed: the vector kernel in front of the converter, or null.
    KernelSlot<RowKernel> kernel;
    // Block-compressed: the decoder.
    DxtVariant blocks;
    // Palette: the output while every entry is opaque, and once one is not.
    PaletteOutput opaque_palette, translucent_palette;
};

const LayoutReader& layout_reader(PixelLayout layout);
