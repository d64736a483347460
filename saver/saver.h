// The saver: the entry, the file layout chosen for each image kind, and the
// row writer whose functions fill the sink it lends the host.
#pragma once

#include <cstdint>

#include "dds/pixel_layout.h"
#include "boundary/image_kind_table.h"
#include "boundary/module_entries.h"
#include "saver/row_writer.h"

// Everything that differs between the kinds. The header's common constants
// are set by the entry; these values go on top of them.
struct KindFormat {
    ImageKind kind;
    // The layout the kind is saved as: the one the loader finds in pixel_format.
    // Its bytes per pixel size the file rows.
    PixelLayout layout;
    DdsPixelFormat pixel_format;    // dwSize included
    uint32_t extra_flags;           // header dwFlags beyond the common ones
    uint32_t extra_caps;            // dwCaps beyond DDSCAPS_TEXTURE
    uint32_t pitch_or_linear_size;  // the palette's length for the palette layout
    RowPreparation file_row;        // the file row from the host's
};

constexpr uint32_t file_bytes_per_pixel(const KindFormat& format) {
    return pixel_layout_info(format.layout).file_bytes;
}
constexpr bool converts_rows(const KindFormat& format) { return format.file_row.converts; }

// Null for a value outside the seven kinds.
const KindFormat* kind_format(int32_t kind);
