// What the saver writes for each host kind, as the file format says a writer
// fills the header: the layout (whose signature and flags are its row in
// FILE_LAYOUTS), and the only header words that differ per kind, dwFlags and
// dwCaps. Written independently of the saver's own table; the one table of
// the saved header per kind for the tests and the save fuzz target.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "tools/host/image_kinds.h"
#include "tools/file_format/dds_header.h"
#include "tools/file_format/file_layouts.h"

namespace file_format {

struct SavedKind {
    const char* layout_name;  // its FILE_LAYOUTS row
    uint32_t flags;           // dwFlags
    uint32_t caps;            // dwCaps

    const FileLayout& layout() const {
        const FileLayout* row = find_file_layout(layout_name);
        if (row == nullptr) std::abort();  // cannot happen: checked below at compile time
        return *row;
    }
    // The palette layout carries its full palette's length in dwPitchOrLinearSize.
    uint32_t pitch() const { return layout().shape == LayoutShape::palette ? MAX_PALETTE_BYTES : 0; }
    uint64_t data_start() const { return FILE_HEADER_BYTES + pitch(); }
    uint32_t file_pixel_bytes() const { return layout().file_bytes; }
};

inline constexpr SavedKind SAVED_KINDS[IMAGE_KIND_COUNT] = {
    {"R8G8B8", DDSD_REQUIRED, DDSCAPS_TEXTURE},                    // KIND_RGB8
    {"A8", DDSD_REQUIRED, DDSCAPS_TEXTURE | DDSCAPS_ALPHA},        // KIND_MONO8
    {"P8", DDSD_REQUIRED | DDSD_LINEARSIZE, DDSCAPS_TEXTURE},      // KIND_INDEXED8
    {"R32F", DDSD_REQUIRED, DDSCAPS_TEXTURE},                      // KIND_MONO_F32
    {"A32B32G32R32F", DDSD_REQUIRED, DDSCAPS_TEXTURE},             // KIND_RGB_F32
    {"A8R8G8B8", DDSD_REQUIRED, DDSCAPS_TEXTURE | DDSCAPS_ALPHA},  // KIND_RGBA8
    {"A32B32G32R32F", DDSD_REQUIRED, DDSCAPS_TEXTURE},             // KIND_RGBA_F32
};

constexpr bool every_saved_layout_is_in_the_table() {
    for (const SavedKind& kind : SAVED_KINDS)
        if (!is_layout_name(kind.layout_name)) return false;
    return true;
}
static_assert(every_saved_layout_is_in_the_table());

// The row of a host kind; a kind outside the seven is a fault of the caller.
inline const SavedKind& saved_kind(int32_t kind) {
    if (!is_image_kind(kind)) std::abort();
    return SAVED_KINDS[kind];
}

// The 128 header bytes of a saved image of this kind and size.
inline Bytes expected_header(int32_t kind, uint32_t width, uint32_t height) {
    const SavedKind& saved = saved_kind(kind);
    Header h = header_of(saved.layout(), width, height, saved.pitch());
    h.flags = saved.flags;
    h.caps = saved.caps;
    return header_bytes(h);
}

}  // namespace file_format
