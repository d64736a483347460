// The saver: the entry, the file layout chosen for each image kind, and the
// row writer whose functions fill the sink it lends the host.
#pragma once

#include <cstdint>

#include "dds/pixel_layout.h"
#include "plugin/module_descriptor.h"
#include "saver/row_writer.h"

// Everything that differs between the kinds. The header's common constants
// are set by the entry; these values go on top of them.
struct KindFormat {
    PixelLayout layout;             // the layout the kind is saved as
    DdsPixelFormat pixel_format;    // dwSize included
    uint32_t extra_flags;           // header dwFlags beyond the common ones
    uint32_t extra_caps;            // dwCaps beyond DDSCAPS_TEXTURE
    uint32_t pitch_or_linear_size;  // the palette's length for the palette layout
    uint32_t bytes_per_pixel;       // of a file row
    int32_t converts_rows;
    decltype(ImageSink::put_row) put_row;
};

// Null for a value outside the seven kinds.
const KindFormat* kind_format(int32_t kind);
