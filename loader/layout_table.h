// How the loader reads each pixel layout: one row per layout, in PixelLayout
// order, naming the reader family that runs the load and what that reader
// needs for this layout. A new layout is its name and header signature in
// dds/pixel_layout.h, one row here and, when no converter fits yet, one
// conversion. A vector kernel for it is a field of KernelTable
// (loader/kernel_tables.h), an entry in the table of each level that has one,
// the field named in its row here, and a row in the tests' list of
// accelerated layouts.
#pragma once

#include <cstdint>

#include "dds/pixel_layout.h"
#include "loader/dxt_blocks.h"
#include "loader/row_conversions.h"
#include "boundary/image_kind_table.h"

// Which reader runs the load: read_uncompressed_image, read_dxt_image or
// read_palette_image.
enum class ReaderFamily : uint8_t { rows, blocks, palette };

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
    ReaderFamily family;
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
