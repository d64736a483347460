// Every pixel layout the loader reads, as the file format describes it: the
// header signature that names it, how its pixels are stored, its bytes per
// pixel (per block for the block layouts) and the host kind it loads as.
// Written from the file format, independently of the module's own tables, so
// the sample generator, the tests, the fuzz oracle and the tools check those
// tables. A new layout has one row here, among the steps of
// docs/adding-a-layout.md.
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
    const char* name = nullptr;           // the Direct3D 9 name without its prefix
    const char* title = nullptr;          // as people call it
    const char* manifest_name = nullptr;  // the peer samples' MANIFEST.tsv name for it
    uint32_t fourcc = 0;                  // nonzero: named by DDPF_FOURCC and this code alone
    uint32_t bits = 0;                    // otherwise: the bit count and the masks
    uint32_t masks[4] = {};               // R, G, B, A
    uint8_t compared = 0;                 // MaskCompared bits; a mask not compared is written as above
    uint32_t required_flags = 0;          // pixel-format flags the signature requires (DDPF_PALETTEINDEXED8)
    uint32_t pixel_flags = 0;  // the flags a writer sets; of them only required_flags and DDPF_FOURCC are read
    uint32_t file_bytes = 0;   // per pixel; per 4x4 block for the block layouts
    int32_t kind = -1;         // the host kind; P8 loads as KIND_RGBA8 when its palette has alpha
    LayoutShape shape = LayoutShape::rows;
    PixelEncoding encoding = PixelEncoding::masks;
    uint32_t channels = 0;      // unorm16, half and float32 layouts
    bool pass_through = false;  // host rows are the file's rows, byte for byte (P8: without alpha)
};

// In the order in which a reader tests the signatures: a signature that
// leaves a mask uncompared comes after the ones that compare it, so "any
// other value" is what is left. Each row names its fields; those it leaves
// out keep the defaults above.
// clang-format off
inline constexpr FileLayout FILE_LAYOUTS[] = {
    {.name = "A8R8G8B8", .title = "D3DFMT_A8R8G8B8", .manifest_name = "A8R8G8B8", .bits = 32,
     .masks = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000}, .compared = CMP_ALL, .pixel_flags = 0x41,
     .file_bytes = 4, .kind = KIND_RGBA8, .shape = LayoutShape::rows, .encoding = PixelEncoding::masks},
    {.name = "X8R8G8B8", .title = "D3DFMT_X8R8G8B8", .manifest_name = "X8R8G8B8", .bits = 32,
     .masks = {0x00ff0000, 0x0000ff00, 0x000000ff, 0}, .compared = CMP_RGB, .pixel_flags = 0x40, .file_bytes = 4,
     .kind = KIND_RGB8, .shape = LayoutShape::rows, .encoding = PixelEncoding::masks},
    {.name = "A8B8G8R8", .title = "D3DFMT_A8B8G8R8", .manifest_name = "A8B8G8R8", .bits = 32,
     .masks = {0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000}, .compared = CMP_ALL, .pixel_flags = 0x41,
     .file_bytes = 4, .kind = KIND_RGBA8, .shape = LayoutShape::rows, .encoding = PixelEncoding::masks,
     .pass_through = true},
    {.name = "X8B8G8R8", .title = "D3DFMT_X8B8G8R8", .manifest_name = "X8B8G8R8", .bits = 32,
     .masks = {0x000000ff, 0x0000ff00, 0x00ff0000, 0}, .compared = CMP_RGB, .pixel_flags = 0x40, .file_bytes = 4,
     .kind = KIND_RGB8, .shape = LayoutShape::rows, .encoding = PixelEncoding::masks},
    {.name = "G16R16", .title = "D3DFMT_G16R16", .manifest_name = "G16R16", .bits = 32,
     .masks = {0x0000ffff, 0xffff0000, 0, 0}, .compared = CMP_R | CMP_G, .pixel_flags = 0x40, .file_bytes = 4,
     .kind = KIND_RGB_F32, .shape = LayoutShape::rows, .encoding = PixelEncoding::masks},
    {.name = "A2B10G10R10", .title = "D3DFMT_A2B10G10R10", .manifest_name = "A2B10G10R10", .bits = 32,
     .masks = {0x000003ff, 0x000ffc00, 0x3ff00000, 0xc0000000}, .compared = CMP_ALL, .pixel_flags = 0x41,
     .file_bytes = 4, .kind = KIND_RGBA_F32, .shape = LayoutShape::rows, .encoding = PixelEncoding::masks},
    {.name = "A2R10G10B10", .title = "D3DFMT_A2R10G10B10", .manifest_name = "A2R10G10B10", .bits = 32,
     .masks = {0x3ff00000, 0x000ffc00, 0x000003ff, 0xc0000000}, .compared = CMP_ALL, .pixel_flags = 0x41,
     .file_bytes = 4, .kind = KIND_RGBA_F32, .shape = LayoutShape::rows, .encoding = PixelEncoding::masks},
    {.name = "R8G8B8", .title = "D3DFMT_R8G8B8", .manifest_name = "R8G8B8", .bits = 24,
     .masks = {0x00ff0000, 0x0000ff00, 0x000000ff, 0}, .compared = CMP_RGB, .pixel_flags = 0x40, .file_bytes = 3,
     .kind = KIND_RGB8, .shape = LayoutShape::rows, .encoding = PixelEncoding::masks},
    {.name = "B8G8R8", .title = "24-bit RGB, red first", .manifest_name = "24-bit red-first", .bits = 24,
     .masks = {0x000000ff, 0x0000ff00, 0x00ff0000, 0}, .compared = CMP_RGB, .pixel_flags = 0x40, .file_bytes = 3,
     .kind = KIND_RGB8, .shape = LayoutShape::rows, .encoding = PixelEncoding::masks, .pass_through = true},
    {.name = "R5G6B5", .title = "D3DFMT_R5G6B5", .manifest_name = "R5G6B5", .bits = 16,
     .masks = {0xf800, 0x07e0, 0x001f, 0}, .compared = CMP_RGB, .pixel_flags = 0x40, .file_bytes = 2,
     .kind = KIND_RGB8, .shape = LayoutShape::rows, .encoding = PixelEncoding::masks},
    {.name = "A1R5G5B5", .title = "D3DFMT_A1R5G5B5", .manifest_name = "A1R5G5B5", .bits = 16,
     .masks = {0x7c00, 0x03e0, 0x001f, 0x8000}, .compared = CMP_ALL, .pixel_flags = 0x41, .file_bytes = 2,
     .kind = KIND_RGBA8, .shape = LayoutShape::rows, .encoding = PixelEncoding::masks},
    {.name = "X1R5G5B5", .title = "D3DFMT_X1R5G5B5", .manifest_name = "X1R5G5B5", .bits = 16,
     .masks = {0x7c00, 0x03e0, 0x001f, 0}, .compared = CMP_RGB, .pixel_flags = 0x40, .file_bytes = 2,
     .kind = KIND_RGB8, .shape = LayoutShape::rows, .encoding = PixelEncoding::masks},
    {.name = "A4R4G4B4", .title = "D3DFMT_A4R4G4B4", .manifest_name = "A4R4G4B4", .bits = 16,
     .masks = {0x0f00, 0x00f0, 0x000f, 0xf000}, .compared = CMP_ALL, .pixel_flags = 0x41, .file_bytes = 2,
     .kind = KIND_RGBA8, .shape = LayoutShape::rows, .encoding = PixelEncoding::masks},
    {.name = "X4R4G4B4", .title = "D3DFMT_X4R4G4B4", .manifest_name = "X4R4G4B4", .bits = 16,
     .masks = {0x0f00, 0x00f0, 0x000f, 0}, .compared = CMP_RGB, .pixel_flags = 0x40, .file_bytes = 2,
     .kind = KIND_RGB8, .shape = LayoutShape::rows, .encoding = PixelEncoding::masks},
    {.name = "A8L8", .title = "D3DFMT_A8L8", .manifest_name = "A8L8", .bits = 16, .masks = {0x00ff, 0, 0, 0xff00},
     .compared = CMP_ALL, .pixel_flags = 0x20001, .file_bytes = 2, .kind = KIND_RGBA8, .shape = LayoutShape::rows,
     .encoding = PixelEncoding::luminance},
    {.name = "L16", .title = "D3DFMT_L16", .manifest_name = "L16", .bits = 16, .masks = {0xffff, 0, 0, 0},
     .compared = CMP_ALL, .pixel_flags = 0x20000, .file_bytes = 2, .kind = KIND_MONO_F32, .shape = LayoutShape::rows,
     .encoding = PixelEncoding::luminance},
    {.name = "A8R3G3B2", .title = "D3DFMT_A8R3G3B2", .manifest_name = "A8R3G3B2", .bits = 16,
     .masks = {0x00e0, 0x001c, 0x0003, 0xff00}, .compared = CMP_ALL, .pixel_flags = 0x41, .file_bytes = 2,
     .kind = KIND_RGBA8, .shape = LayoutShape::rows, .encoding = PixelEncoding::masks},
    {.name = "A8P8", .title = "D3DFMT_A8P8", .manifest_name = "A8P8", .bits = 16, .compared = CMP_ALL,
     .required_flags = DDPF_PALETTEINDEXED8, .pixel_flags = 0x21, .file_bytes = 2, .kind = KIND_RGBA8,
     .shape = LayoutShape::palette, .encoding = PixelEncoding::palette_alpha},
    {.name = "A8", .title = "D3DFMT_A8", .manifest_name = "A8", .bits = 8, .masks = {0, 0, 0, 0xff},
     .compared = CMP_ALL, .pixel_flags = 0x2, .file_bytes = 1, .kind = KIND_MONO8, .shape = LayoutShape::rows,
     .encoding = PixelEncoding::alpha_only, .pass_through = true},
    {.name = "P8", .title = "D3DFMT_P8", .manifest_name = "P8", .bits = 8, .compared = CMP_ALL,
     .required_flags = DDPF_PALETTEINDEXED8, .pixel_flags = 0x20, .file_bytes = 1, .kind = KIND_INDEXED8,
     .shape = LayoutShape::palette, .encoding = PixelEncoding::palette, .pass_through = true},
    {.name = "L8", .title = "D3DFMT_L8", .manifest_name = "L8", .bits = 8, .masks = {0xff, 0, 0, 0},
     .compared = CMP_ALL, .pixel_flags = 0x20000, .file_bytes = 1, .kind = KIND_MONO8, .shape = LayoutShape::rows,
     .encoding = PixelEncoding::luminance, .pass_through = true},
    {.name = "R3G3B2", .title = "D3DFMT_R3G3B2", .manifest_name = "R3G3B2", .bits = 8, .masks = {0xe0, 0x1c, 0x03, 0},
     .compared = CMP_RGB, .pixel_flags = 0x40, .file_bytes = 1, .kind = KIND_RGB8, .shape = LayoutShape::rows,
     .encoding = PixelEncoding::masks},
    {.name = "A4L4", .title = "D3DFMT_A4L4", .manifest_name = "A4L4", .bits = 8, .masks = {0x0f, 0, 0, 0xf0},
     .compared = CMP_ALL, .pixel_flags = 0x20001, .file_bytes = 1, .kind = KIND_RGBA8, .shape = LayoutShape::rows,
     .encoding = PixelEncoding::luminance},
    {.name = "A16B16G16R16", .title = "D3DFMT_A16B16G16R16", .manifest_name = "FourCC 36", .fourcc = 36,
     .pixel_flags = 0x4, .file_bytes = 8, .kind = KIND_RGBA_F32, .shape = LayoutShape::rows,
     .encoding = PixelEncoding::unorm16, .channels = 4},
    {.name = "R16F", .title = "D3DFMT_R16F", .manifest_name = "FourCC 111", .fourcc = 111, .pixel_flags = 0x4,
     .file_bytes = 2, .kind = KIND_MONO_F32, .shape = LayoutShape::rows, .encoding = PixelEncoding::half,
     .channels = 1},
    {.name = "G16R16F", .title = "D3DFMT_G16R16F", .manifest_name = "FourCC 112", .fourcc = 112, .pixel_flags = 0x4,
     .file_bytes = 4, .kind = KIND_RGB_F32, .shape = LayoutShape::rows, .encoding = PixelEncoding::half, .channels = 2},
    {.name = "A16B16G16R16F", .title = "D3DFMT_A16B16G16R16F", .manifest_name = "FourCC 113", .fourcc = 113,
     .pixel_flags = 0x4, .file_bytes = 8, .kind = KIND_RGBA_F32, .shape = LayoutShape::rows,
     .encoding = PixelEncoding::half, .channels = 4},
    {.name = "R32F", .title = "D3DFMT_R32F", .manifest_name = "FourCC 114", .fourcc = 114, .pixel_flags = 0x4,
     .file_bytes = 4, .kind = KIND_MONO_F32, .shape = LayoutShape::rows, .encoding = PixelEncoding::float32,
     .channels = 1, .pass_through = true},
    {.name = "G32R32F", .title = "D3DFMT_G32R32F", .manifest_name = "FourCC 115", .fourcc = 115, .pixel_flags = 0x4,
     .file_bytes = 8, .kind = KIND_RGB_F32, .shape = LayoutShape::rows, .encoding = PixelEncoding::float32,
     .channels = 2},
    {.name = "A32B32G32R32F", .title = "D3DFMT_A32B32G32R32F", .manifest_name = "FourCC 116", .fourcc = 116,
     .pixel_flags = 0x4, .file_bytes = 16, .kind = KIND_RGBA_F32, .shape = LayoutShape::rows,
     .encoding = PixelEncoding::float32, .channels = 4, .pass_through = true},
    {.name = "DXT1", .title = "D3DFMT_DXT1", .manifest_name = "DXT1", .fourcc = fourcc("DXT1"), .pixel_flags = 0x4,
     .file_bytes = 8, .kind = KIND_RGBA8, .shape = LayoutShape::blocks, .encoding = PixelEncoding::blocks},
    {.name = "DXT2", .title = "D3DFMT_DXT2", .manifest_name = "DXT2", .fourcc = fourcc("DXT2"), .pixel_flags = 0x4,
     .file_bytes = 16, .kind = KIND_RGBA8, .shape = LayoutShape::blocks, .encoding = PixelEncoding::blocks},
    {.name = "DXT3", .title = "D3DFMT_DXT3", .manifest_name = "DXT3", .fourcc = fourcc("DXT3"), .pixel_flags = 0x4,
     .file_bytes = 16, .kind = KIND_RGBA8, .shape = LayoutShape::blocks, .encoding = PixelEncoding::blocks},
    {.name = "DXT4", .title = "D3DFMT_DXT4", .manifest_name = "DXT4", .fourcc = fourcc("DXT4"), .pixel_flags = 0x4,
     .file_bytes = 16, .kind = KIND_RGBA8, .shape = LayoutShape::blocks, .encoding = PixelEncoding::blocks},
    {.name = "DXT5", .title = "D3DFMT_DXT5", .manifest_name = "DXT5", .fourcc = fourcc("DXT5"), .pixel_flags = 0x4,
     .file_bytes = 16, .kind = KIND_RGBA8, .shape = LayoutShape::blocks, .encoding = PixelEncoding::blocks},
};
// clang-format on

inline constexpr std::span<const FileLayout> file_layouts() { return FILE_LAYOUTS; }

// The tools print both names of every row; a missing one would crash them
// at run time rather than fail here.
static_assert(
    [] {
        for (const FileLayout& layout : FILE_LAYOUTS)
            if (layout.name == nullptr || layout.title == nullptr) return false;
        return true;
    }(),
    "every FILE_LAYOUTS row has a name and a title");

// The row of that name (name or manifest name), or null. A layout that no
// peer sample holds has no manifest name.
constexpr const FileLayout* find_file_layout(std::string_view name) {
    for (const FileLayout& layout : FILE_LAYOUTS)
        if (name == layout.name || (layout.manifest_name != nullptr && name == layout.manifest_name)) return &layout;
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
// carries the layout's signature. Only DDPF_FOURCC and the required flags
// are read.
inline bool signature_matches(const FileLayout& layout, std::span<const uint8_t> header) {
    const PixelFormat pf = read_pixel_format(header);
    if ((pf.flags & DDPF_FOURCC) != 0) return layout.fourcc != 0 && pf.fourcc == layout.fourcc;
    if (layout.fourcc != 0 || pf.rgb_bit_count != layout.bits) return false;
    if ((pf.flags & layout.required_flags) != layout.required_flags) return false;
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
    return {PIXEL_FORMAT_SIZE,
            layout.pixel_flags,
            layout.fourcc,
            layout.bits,
            {layout.masks[0], layout.masks[1], layout.masks[2], layout.masks[3]}};
}

// A header of the layout, with the fields every writer sets; for the palette
// layouts `pitch_or_linear_size` is the palette's length in bytes.
inline Header header_of(const FileLayout& layout, uint32_t width, uint32_t height, uint32_t pitch_or_linear_size = 0) {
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
