// What a load of a file must give, from the layout table and the file's size
// alone: the palette the host receives, the host kind, and where the file
// ends for the loader (sink or none, status, rows delivered).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "plugin/module_descriptor.h"
#include "tools/file_format/file_layouts.h"

namespace file_format {

// A palette's 1024 bytes as the loader fills them from the first `length`
// file bytes: entries the file does not supply are 0, 0, 0, 255.
inline void fill_palette(uint8_t (&palette)[MAX_PALETTE_BYTES], const uint8_t* file_bytes, uint32_t length) {
    for (size_t i = 0; i < MAX_PALETTE_BYTES; ++i) palette[i] = i % 4 == 3 ? 255 : 0;
    std::memcpy(palette, file_bytes, length < MAX_PALETTE_BYTES ? length : MAX_PALETTE_BYTES);
}

// The host kind of a file of this layout whose palette (for palette layouts)
// is `palette`: P8 with any alpha below 255 loads as KIND_RGBA8.
inline int32_t host_kind_of(const FileLayout& layout, const uint8_t (&palette)[MAX_PALETTE_BYTES]) {
    if (layout.kind != KIND_INDEXED8) return layout.kind;
    for (size_t i = 3; i < MAX_PALETTE_BYTES; i += 4)
        if (palette[i] != 255) return KIND_RGBA8;
    return KIND_INDEXED8;
}

// Where a file of `file_size` bytes ends for the loader: whether a sink is
// asked for, the status, and how many rows (0 .. rows - 1) arrive.
struct FileEnd {
    bool sink = false;
    int32_t status = STATUS_OK;
    uint64_t rows = 0;
    uint64_t data_start = FILE_HEADER_BYTES;
};

inline uint64_t blocks_across(uint64_t pixels) { return pixels == 0 ? 1 : (pixels + 3) / 4; }

// `layout` null: no layout; the status is then that of an unread header.
inline FileEnd file_end(const FileLayout* layout, uint64_t width, uint64_t height, uint64_t palette_length,
                        uint64_t file_size) {
    if (file_size < FILE_HEADER_BYTES || layout == nullptr) return {false, STATUS_UNSUPPORTED, 0, FILE_HEADER_BYTES};
    FileEnd end{true, STATUS_OK, 0, FILE_HEADER_BYTES};
    if (layout->shape == LayoutShape::palette) {
        if (palette_length > MAX_PALETTE_BYTES || file_size < FILE_HEADER_BYTES + palette_length)
            return {false, STATUS_FAILED, 0, FILE_HEADER_BYTES};
        end.data_start += palette_length;
    }
    const uint64_t available = file_size - end.data_start;
    if (layout->shape == LayoutShape::blocks) {
        const uint64_t block_rows = available / (blocks_across(width) * layout->file_bytes);
        end.rows = block_rows * 4 < height ? block_rows * 4 : height;
        end.status = block_rows >= blocks_across(height) ? STATUS_OK : STATUS_READ_ERROR;
        return end;
    }
    const uint64_t row_bytes = width * layout->file_bytes;
    const uint64_t whole = row_bytes == 0 ? height : available / row_bytes;
    end.rows = whole < height ? whole : height;
    end.status = end.rows == height ? STATUS_OK : STATUS_READ_ERROR;
    return end;
}

// Where the top-level surface, all that the loader reads, ends: behind the
// header, the palette and every row (block row) of the image.
inline uint64_t top_level_end(const FileLayout& layout, uint64_t width, uint64_t height, uint64_t palette_length) {
    const uint64_t start = FILE_HEADER_BYTES + (layout.shape == LayoutShape::palette ? palette_length : 0);
    if (layout.shape == LayoutShape::blocks)
        return start + blocks_across(width) * blocks_across(height) * layout.file_bytes;
    return start + width * height * layout.file_bytes;
}

// What a header says its file holds beyond the top-level surface, counted as
// common readers count it: the mipmap levels of dwMipMapCount, the cube faces
// named in dwCaps2, the slices of a volume (dwDepth, when DDSD_DEPTH or
// DDSCAPS2_VOLUME marks one). 1 is the top level, one face, one slice.
struct SurfaceCounts {
    uint32_t levels = 1, faces = 1, slices = 1;
    bool beyond_top_level() const { return levels > 1 || faces > 1 || slices > 1; }
};

inline SurfaceCounts surface_counts(const Header& header) {
    SurfaceCounts counts;
    if (header.mip_map_count > 1) counts.levels = header.mip_map_count;
    if ((header.caps2 & DDSCAPS2_CUBEMAP) != 0 && (header.caps2 & DDSCAPS2_CUBEMAP_ALLFACES) != 0)
        counts.faces = uint32_t(std::popcount(header.caps2 & DDSCAPS2_CUBEMAP_ALLFACES));
    const bool volume = (header.flags & DDSD_DEPTH) != 0 || (header.caps2 & DDSCAPS2_VOLUME) != 0;
    if (volume && header.depth > 1) counts.slices = header.depth;
    return counts;
}

}  // namespace file_format
