// Every pixel layout the loader reads, as the file format describes it: the
// header signature that names it, how its pixels are stored, its bytes per
// pixel (per block for the block layouts) and the host kind it loads as.
// Written from the file format, independently of the module's own tables, so
// the sample generator, the tests, the fuzz oracle and the tools check those
// tables. Adding a layout means one row here.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "plugin/module_descriptor.h"
#include "tools/file_format/dds_header.h"

namespace file_format {

enum class LayoutShape { rows, blocks, palette };

// How a pixel holds its channels.
enum class PixelEncoding {
    masks,          // a little-endian word; R, G, B, A masks carry the colour
    luminance,      // as masks, but the R mask carries luminance
    alpha_only,     // as masks; only the A mask carries a value
    palette,        // index into the palette behind the header
    palette_alpha,  // index byte, then alpha byte
    unorm16,        // unsigned 16-bit channels, R first
    half,           // IEEE binary16 channels, R first
    float32,        // IEEE binary32 channels, R first
    blocks,         // 4x4 blocks
};

// Which masks a signature compares: the others may hold anything.
enum MaskCompared : uint8_t { CMP_R = 1, CMP_G = 2, CMP_B = 4, CMP_A = 8, CMP_RGB = 7, CMP_ALL = 15 };

struct FileLayout {
    const char* name;           // the Direct3D 9 name without its prefix
    const char* title;          // as people call it
    const char* manifest_name;  // the peer samples' MANIFEST.tsv name for it
    uint32_t fourcc;            // nonzero: named by DDPF_FOURCC and this code alone
    uint32_t bits;              // otherwise: the bit count and the masks
    uint32_t masks[4];          // R, G, B, A
    uint8_t compared;           // MaskCompared bits; a mask not compared is written as above
    bool palette_flag;          // DDPF_PALETTEINDEXED8 is required too
    uint32_t pixel_flags;       // the flags a writer sets (none of them but the two above are read)
    uint32_t file_bytes;        // per pixel; per 4x4 block for the block layouts
    int32_t kind;               // the host kind; P8 loads as KIND_RGBA8 when its palette has alpha
    LayoutShape shape;
    PixelEncoding encoding;
    uint32_t channels;          // unorm16, half and float32 layouts
    bool pass_through;          // host rows are the file's rows, byte for byte (P8: without alpha)
};

// In the order in which a reader tests the signatures: a signature that
// leaves a mask uncompared comes after the ones that compare it, so "any
// other value" is what is left.
inline constexpr FileLayout FILE_LAYOUTS[] = {
    // clang-format off
    {"A8R8G8B8", "D3DFMT_A8R8G8B8", "A8R8G8B8", 0, 32, {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000}, CMP_ALL, false, 0x41, 4, KIND_RGBA8, LayoutShape::rows, PixelEncoding::masks, 0, false},
    {"X8R8G8B8", "D3DFMT_X8R8G8B8", "X8R8G8B8", 0, 32, {0x00ff0000, 0x0000ff00, 0x000000ff, 0}, CMP_RGB, false, 0x40, 4, KIND_RGB8, LayoutShape::rows, PixelEncoding::masks, 0, false},
    {"A8B8G8R8", "D3DFMT_A8B8G8R8", "A8B8G8R8", 0, 32, {0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000}, CMP_ALL, false, 0x41, 4, KIND_RGBA8, LayoutShape::rows, PixelEncoding::masks, 0, true},
    {"X8B8G8R8", "D3DFMT_X8B8G8R8", "X8B8G8R8", 0, 32, {0x000000ff, 0x0000ff00, 0x00ff0000, 0}, CMP_RGB, false, 0x40, 4, KIND_RGB8, LayoutShape::rows, PixelEncoding::masks, 0, false},
    {"G16R16", "D3DFMT_G16R16", "G16R16", 0, 32, {0x0000ffff, 0xffff0000, 0, 0}, CMP_R | CMP_G, false, 0x40, 4, KIND_RGB_F32, LayoutShape::rows, PixelEncoding::masks, 0, false},
    {"A2B10G10R10", "D3DFMT_A2B10G10R10", "A2B10G10R10", 0, 32, {0x000003ff, 0x000ffc00, 0x3ff00000, 0xc0000000}, CMP_ALL, false, 0x41, 4, KIND_RGBA_F32, LayoutShape::rows, PixelEncoding::masks, 0, false},
    {"A2R10G10B10", "D3DFMT_A2R10G10B10", "A2R10G10B10", 0, 32, {0x3ff00000, 0x000ffc00, 0x000003ff, 0xc0000000}, CMP_ALL, false, 0x41, 4, KIND_RGBA_F32, LayoutShape::rows, PixelEncoding::masks, 0, false},
    {"R8G8B8", "D3DFMT_R8G8B8", "R8G8B8", 0, 24, {0x00ff0000, 0x0000ff00, 0x000000ff, 0}, CMP_RGB, false, 0x40, 3, KIND_RGB8, LayoutShape::rows, PixelEncoding::masks, 0, false},
    {"B8G8R8", "24-bit RGB, red first", "24-bit red-first", 0, 24, {0x000000ff, 0x0000ff00, 0x00ff0000, 0}, CMP_RGB, false, 0x40, 3, KIND_RGB8, LayoutShape::rows, PixelEncoding::masks, 0, true},
    {"R5G6B5", "D3DFMT_R5G6B5", "R5G6B5", 0, 16, {0xf800, 0x07e0, 0x001f, 0}, CMP_RGB, false, 0x40, 2, KIND_RGB8, LayoutShape::rows, PixelEncoding::masks, 0, false},
    {"A1R5G5B5", "D3DFMT_A1R5G5B5", "A1R5G5B5", 0, 16, {0x7c00, 0x03e0, 0x001f, 0x8000}, CMP_ALL, false, 0x41, 2, KIND_RGBA8, LayoutShape::rows, PixelEncoding::masks, 0, false},
    {"X1R5G5B5", "D3DFMT_X1R5G5B5", "X1R5G5B5", 0, 16, {0x7c00, 0x03e0, 0x001f, 0}, CMP_RGB, false, 0x40, 2, KIND_RGB8, LayoutShape::rows, PixelEncoding::masks, 0, false},
    {"A4R4G4B4", "D3DFMT_A4R4G4B4", "A4R4G4B4", 0, 16, {0x0f00, 0x00f0, 0x000f, 0xf000}, CMP_ALL, false, 0x41, 2, KIND_RGBA8, LayoutShape::rows, PixelEncoding::masks, 0, false},
    {"X4R4G4B4", "D3DFMT_X4R4G4B4", "X4R4G4B4", 0, 16, {0x0f00, 0x00f0, 0x000f, 0}, CMP_RGB, false, 0x40, 2, KIND_RGB8, LayoutShape::rows, PixelEncoding::masks, 0, false},
    {"A8L8", "D3DFMT_A8L8", "A8L8", 0, 16, {0x00ff, 0, 0, 0xff00}, CMP_ALL, false, 0x20001, 2, KIND_RGBA8, LayoutShape::rows, PixelEncoding::luminance, 0, false},
    {"L16", "D3DFMT_L16", "L16", 0, 16, {0xffff, 0, 0, 0}, CMP_ALL, false, 0x20000, 2, KIND_MONO_F32, LayoutShape::rows, PixelEncoding::luminance, 0, false},
    {"A8R3G3B2", "D3DFMT_A8R3G3B2", "A8R3G3B2", 0, 16, {0x00e0, 0x001c, 0x0003, 0xff00}, CMP_ALL, false, 0x41, 2, KIND_RGBA8, LayoutShape::rows, PixelEncoding::masks, 0, false},
    {"A8P8", "D3DFMT_A8P8", "A8P8", 0, 16, {0, 0, 0, 0}, CMP_ALL, true, 0x21, 2, KIND_RGBA8, LayoutShape::palette, PixelEncoding::palette_alpha, 0, false},
    {"A8", "D3DFMT_A8", "A8", 0, 8, {0, 0, 0, 0xff}, CMP_ALL, false, 0x2, 1, KIND_MONO8, LayoutShape::rows, PixelEncoding::alpha_only, 0, true},
    {"P8", "D3DFMT_P8", "P8", 0, 8, {0, 0, 0, 0}, CMP_ALL, true, 0x20, 1, KIND_INDEXED8, LayoutShape::palette, PixelEncoding::palette, 0, true},
    {"L8", "D3DFMT_L8", "L8", 0, 8, {0xff, 0, 0, 0}, CMP_ALL, false, 0x20000, 1, KIND_MONO8, LayoutShape::rows, PixelEncoding::luminance, 0, true},
    {"R3G3B2", "D3DFMT_R3G3B2", "R3G3B2", 0, 8, {0xe0, 0x1c, 0x03, 0}, CMP_RGB, false, 0x40, 1, KIND_RGB8, LayoutShape::rows, PixelEncoding::masks, 0, false},
    {"A4L4", "D3DFMT_A4L4", "A4L4", 0, 8, {0x0f, 0, 0, 0xf0}, CMP_ALL, false, 0x20001, 1, KIND_RGBA8, LayoutShape::rows, PixelEncoding::luminance, 0, false},
    {"A16B16G16R16", "D3DFMT_A16B16G16R16", "FourCC 36", 36, 0, {}, 0, false, 0x4, 8, KIND_RGBA_F32, LayoutShape::rows, PixelEncoding::unorm16, 4, false},
    {"R16F", "D3DFMT_R16F", "FourCC 111", 111, 0, {}, 0, false, 0x4, 2, KIND_MONO_F32, LayoutShape::rows, PixelEncoding::half, 1, false},
    {"G16R16F", "D3DFMT_G16R16F", "FourCC 112", 112, 0, {}, 0, false, 0x4, 4, KIND_RGB_F32, LayoutShape::rows, PixelEncoding::half, 2, false},
    {"A16B16G16R16F", "D3DFMT_A16B16G16R16F", "FourCC 113", 113, 0, {}, 0, false, 0x4, 8, KIND_RGBA_F32, LayoutShape::rows, PixelEncoding::half, 4, false},
    {"R32F", "D3DFMT_R32F", "FourCC 114", 114, 0, {}, 0, false, 0x4, 4, KIND_MONO_F32, LayoutShape::rows, PixelEncoding::float32, 1, true},
    {"G32R32F", "D3DFMT_G32R32F", "FourCC 115", 115, 0, {}, 0, false, 0x4, 8, KIND_RGB_F32, LayoutShape::rows, PixelEncoding::float32, 2, false},
    {"A32B32G32R32F", "D3DFMT_A32B32G32R32F", "FourCC 116", 116, 0, {}, 0, false, 0x4, 16, KIND_RGBA_F32, LayoutShape::rows, PixelEncoding::float32, 4, true},
    {"DXT1", "D3DFMT_DXT1", "DXT1", fourcc("DXT1"), 0, {}, 0, false, 0x4, 8, KIND_RGBA8, LayoutShape::blocks, PixelEncoding::blocks, 0, false},
    {"DXT2", "D3DFMT_DXT2", "DXT2", fourcc("DXT2"), 0, {}, 0, false, 0x4, 16, KIND_RGBA8, LayoutShape::blocks, PixelEncoding::blocks, 0, false},
    {"DXT3", "D3DFMT_DXT3", "DXT3", fourcc("DXT3"), 0, {}, 0, false, 0x4, 16, KIND_RGBA8, LayoutShape::blocks, PixelEncoding::blocks, 0, false},
    {"DXT4", "D3DFMT_DXT4", "DXT4", fourcc("DXT4"), 0, {}, 0, false, 0x4, 16, KIND_RGBA8, LayoutShape::blocks, PixelEncoding::blocks, 0, false},
    {"DXT5", "D3DFMT_DXT5", "DXT5", fourcc("DXT5"), 0, {}, 0, false, 0x4, 16, KIND_RGBA8, LayoutShape::blocks, PixelEncoding::blocks, 0, false},
    // clang-format on
};

inline constexpr std::span<const FileLayout> file_layouts() { return FILE_LAYOUTS; }

// The row of that name (name or manifest name), or null.
constexpr const FileLayout* find_file_layout(std::string_view name) {
    for (const FileLayout& layout : FILE_LAYOUTS)
        if (name == layout.name || name == layout.manifest_name) return &layout;
    return nullptr;
}

// Whether a row has that name; for compile-time checks of tables keyed by
// name (a pointer comparison there is no constant expression under UBSan).
constexpr bool is_layout_name(std::string_view name) {
    for (const FileLayout& layout : FILE_LAYOUTS)
        if (name == layout.name) return true;
    return false;
}

// The row of a name the program itself writes; a name not in the table is its fault.
inline const FileLayout& layout_named(std::string_view name) {
    if (const FileLayout* layout = find_file_layout(name)) return *layout;
    std::abort();
}

// Whether the pixel-format block of a header (`header`: at least 108 bytes)
// carries the layout's signature. Only DDPF_FOURCC and DDPF_PALETTEINDEXED8
// are read.
inline bool signature_matches(const FileLayout& layout, std::span<const uint8_t> header) {
    const PixelFormat pf = read_pixel_format(header);
    if ((pf.flags & DDPF_FOURCC) != 0) return layout.fourcc != 0 && pf.fourcc == layout.fourcc;
    if (layout.fourcc != 0 || pf.rgb_bit_count != layout.bits) return false;
    if (layout.palette_flag && (pf.flags & DDPF_PALETTEINDEXED8) == 0) return false;
    for (size_t i = 0; i < 4; ++i)
        if ((layout.compared >> i & 1) != 0 && pf.masks[i] != layout.masks[i]) return false;
    return true;
}

// The layout a header of at least 108 bytes names (magic not checked), or null.
inline const FileLayout* layout_of_header(std::span<const uint8_t> header) {
    for (const FileLayout& layout : FILE_LAYOUTS)
        if (signature_matches(layout, header)) return &layout;
    return nullptr;
}

// The pixel-format block a writer gives the layout: its signature, with the
// masks it does not compare written as the table holds them.
constexpr PixelFormat pixel_format_of(const FileLayout& layout) {
    return {PIXEL_FORMAT_SIZE, layout.pixel_flags, layout.fourcc, layout.bits,
            {layout.masks[0], layout.masks[1], layout.masks[2], layout.masks[3]}};
}

// A header of the layout, with the fields every writer sets; for the palette
// layouts `pitch_or_linear_size` is the palette's length in bytes.
inline Header header_of(const FileLayout& layout, uint32_t width, uint32_t height,
                        uint32_t pitch_or_linear_size = 0) {
    Header h;
    h.width = width;
    h.height = height;
    h.pitch_or_linear_size = pitch_or_linear_size;
    h.pixel_format = pixel_format_of(layout);
    return h;
}

// Its 128 bytes.
inline Bytes header_bytes(const FileLayout& layout, uint32_t width, uint32_t height, uint32_t palette_length = 0) {
    return header_bytes(header_of(layout, width, height, palette_length));
}

}  // namespace file_format
