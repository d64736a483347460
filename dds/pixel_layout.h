// The pixel layouts the loader reads, named after their Direct3D 9 formats,
// and how a header's pixel-format block names one. One row per layout, in the
// order they are tried: the first row that matches wins. A new layout starts
// here: docs/adding-a-layout.md.
#pragma once

#include <cstdint>

#include "dds/dds_header.h"

// clang-format off
enum class PixelLayout : uint8_t {
    A8R8G8B8, X8R8G8B8, A8B8G8R8, X8B8G8R8, G16R16, A2B10G10R10, A2R10G10B10,
    R8G8B8, B8G8R8, R5G6B5, A1R5G5B5, X1R5G5B5, A4R4G4B4, X4R4G4B4, A8L8, L16,
    A8R3G3B2, A8P8, A8, P8, L8, R3G3B2, A4L4,
    A16B16G16R16, R16F, G16R16F, A16B16G16R16F, R32F, G32R32F, A32B32G32R32F,
    DXT1, DXT2, DXT3, DXT4, DXT5,
    count  // not a layout: the number of them
};
// clang-format on

inline constexpr int PIXEL_LAYOUT_COUNT = static_cast<int>(PixelLayout::count);

// The tables with one row per layout keep PixelLayout order: a row left out
// shifts or zero-fills the ones behind it. The first layout whose row is not
// in its place, or PixelLayout::count when every row is.
template <typename Row>
constexpr PixelLayout first_layout_out_of_place(const Row (&rows)[PIXEL_LAYOUT_COUNT]) {
    for (int i = 0; i < PIXEL_LAYOUT_COUNT; ++i)
        if (static_cast<int>(rows[i].layout) != i) return PixelLayout(i);
    return PixelLayout::count;
}

// static_assert(LayoutRowInPlace<first_layout_out_of_place(TABLE)>::value):
// where a row is missing, the compiler's message names the layout, as in
// "LayoutRowInPlace<PixelLayout::A8P8>".
template <PixelLayout Missing>
struct LayoutRowInPlace {
    static_assert(Missing == PixelLayout::count,
                  "a table of layouts has no row in its place for the layout this instantiation names");
    static constexpr bool value = true;
};

// Which of the four masks a mask row compares (whole 32-bit equality).
enum MaskTest : uint8_t { TEST_R = 1, TEST_G = 2, TEST_B = 4, TEST_A = 8, TEST_RGB = 7, TEST_RGBA = 15 };

struct PixelLayoutInfo {
    PixelLayout layout;
    const char* name;
    uint32_t fourcc;          // FourCC rows: the code; mask rows: 0
    uint32_t bit_count;       // mask rows: dwRGBBitCount
    uint32_t masks[4];        // R, G, B, A
    uint8_t tested_masks;     // MaskTest bits
    uint32_t required_flags;  // pixel-format flag bits that must also be set
    uint32_t file_bytes;      // bytes per pixel; bytes per 4x4 block for DXT
};

// An X layout (X8R8G8B8, X1R5G5B5, ...) leaves its alpha mask untested, so any
// value there matches it; it follows its A twin, which is tested first, and so
// sees only the alpha masks the twin did not take.
// clang-format off
inline constexpr PixelLayoutInfo PIXEL_LAYOUTS[PIXEL_LAYOUT_COUNT] = {
    {PixelLayout::A8R8G8B8, "D3DFMT_A8R8G8B8", 0, 32, {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000}, TEST_RGBA, 0, 4},
    {PixelLayout::X8R8G8B8, "D3DFMT_X8R8G8B8", 0, 32, {0x00ff0000, 0x0000ff00, 0x000000ff, 0}, TEST_RGB, 0, 4},
    {PixelLayout::A8B8G8R8, "D3DFMT_A8B8G8R8", 0, 32, {0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000}, TEST_RGBA, 0, 4},
    {PixelLayout::X8B8G8R8, "D3DFMT_X8B8G8R8", 0, 32, {0x000000ff, 0x0000ff00, 0x00ff0000, 0}, TEST_RGB, 0, 4},
    {PixelLayout::G16R16, "D3DFMT_G16R16", 0, 32, {0x0000ffff, 0xffff0000, 0, 0}, TEST_R | TEST_G, 0, 4},
    {PixelLayout::A2B10G10R10, "D3DFMT_A2B10G10R10", 0, 32, {0x000003ff, 0x000ffc00, 0x3ff00000, 0xc0000000}, TEST_RGBA, 0, 4},
    {PixelLayout::A2R10G10B10, "D3DFMT_A2R10G10B10", 0, 32, {0x3ff00000, 0x000ffc00, 0x000003ff, 0xc0000000}, TEST_RGBA, 0, 4},
    {PixelLayout::R8G8B8, "D3DFMT_R8G8B8", 0, 24, {0x00ff0000, 0x0000ff00, 0x000000ff, 0}, TEST_RGB, 0, 3},
    {PixelLayout::B8G8R8, "24-bit RGB, red first", 0, 24, {0x000000ff, 0x0000ff00, 0x00ff0000, 0}, TEST_RGB, 0, 3},
    {PixelLayout::R5G6B5, "D3DFMT_R5G6B5", 0, 16, {0x0000f800, 0x000007e0, 0x0000001f, 0}, TEST_RGB, 0, 2},
    {PixelLayout::A1R5G5B5, "D3DFMT_A1R5G5B5", 0, 16, {0x00007c00, 0x000003e0, 0x0000001f, 0x00008000}, TEST_RGBA, 0, 2},
    {PixelLayout::X1R5G5B5, "D3DFMT_X1R5G5B5", 0, 16, {0x00007c00, 0x000003e0, 0x0000001f, 0}, TEST_RGB, 0, 2},
    {PixelLayout::A4R4G4B4, "D3DFMT_A4R4G4B4", 0, 16, {0x00000f00, 0x000000f0, 0x0000000f, 0x0000f000}, TEST_RGBA, 0, 2},
    {PixelLayout::X4R4G4B4, "D3DFMT_X4R4G4B4", 0, 16, {0x00000f00, 0x000000f0, 0x0000000f, 0}, TEST_RGB, 0, 2},
    {PixelLayout::A8L8, "D3DFMT_A8L8", 0, 16, {0x000000ff, 0, 0, 0x0000ff00}, TEST_RGBA, 0, 2},
    {PixelLayout::L16, "D3DFMT_L16", 0, 16, {0x0000ffff, 0, 0, 0}, TEST_RGBA, 0, 2},
    {PixelLayout::A8R3G3B2, "D3DFMT_A8R3G3B2", 0, 16, {0x000000e0, 0x0000001c, 0x00000003, 0x0000ff00}, TEST_RGBA, 0, 2},
    {PixelLayout::A8P8, "D3DFMT_A8P8", 0, 16, {0, 0, 0, 0}, TEST_RGBA, DDPF_PALETTEINDEXED8, 2},
    {PixelLayout::A8, "D3DFMT_A8", 0, 8, {0, 0, 0, 0x000000ff}, TEST_RGBA, 0, 1},
    {PixelLayout::P8, "D3DFMT_P8", 0, 8, {0, 0, 0, 0}, TEST_RGBA, DDPF_PALETTEINDEXED8, 1},
    {PixelLayout::L8, "D3DFMT_L8", 0, 8, {0x000000ff, 0, 0, 0}, TEST_RGBA, 0, 1},
    {PixelLayout::R3G3B2, "D3DFMT_R3G3B2", 0, 8, {0x000000e0, 0x0000001c, 0x00000003, 0}, TEST_RGB, 0, 1},
    {PixelLayout::A4L4, "D3DFMT_A4L4", 0, 8, {0x0000000f, 0, 0, 0x000000f0}, TEST_RGBA, 0, 1},
    {PixelLayout::A16B16G16R16, "D3DFMT_A16B16G16R16", FOURCC_A16B16G16R16, 0, {}, 0, 0, 8},
    {PixelLayout::R16F, "D3DFMT_R16F", FOURCC_R16F, 0, {}, 0, 0, 2},
    {PixelLayout::G16R16F, "D3DFMT_G16R16F", FOURCC_G16R16F, 0, {}, 0, 0, 4},
    {PixelLayout::A16B16G16R16F, "D3DFMT_A16B16G16R16F", FOURCC_A16B16G16R16F, 0, {}, 0, 0, 8},
    {PixelLayout::R32F, "D3DFMT_R32F", FOURCC_R32F, 0, {}, 0, 0, 4},
    {PixelLayout::G32R32F, "D3DFMT_G32R32F", FOURCC_G32R32F, 0, {}, 0, 0, 8},
    {PixelLayout::A32B32G32R32F, "D3DFMT_A32B32G32R32F", FOURCC_A32B32G32R32F, 0, {}, 0, 0, 16},
    {PixelLayout::DXT1, "D3DFMT_DXT1", FOURCC_DXT1, 0, {}, 0, 0, 8},
    {PixelLayout::DXT2, "D3DFMT_DXT2", FOURCC_DXT2, 0, {}, 0, 0, 16},
    {PixelLayout::DXT3, "D3DFMT_DXT3", FOURCC_DXT3, 0, {}, 0, 0, 16},
    {PixelLayout::DXT4, "D3DFMT_DXT4", FOURCC_DXT4, 0, {}, 0, 0, 16},
    {PixelLayout::DXT5, "D3DFMT_DXT5", FOURCC_DXT5, 0, {}, 0, 0, 16},
};
// clang-format on

constexpr const PixelLayoutInfo& pixel_layout_info(PixelLayout layout) {
    return PIXEL_LAYOUTS[static_cast<int>(layout)];
}

constexpr bool masks_match(const PixelLayoutInfo& row, const DdsPixelFormat& pf) {
    const uint32_t masks[4] = {pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask, pf.dwABitMask};
    for (int i = 0; i < 4; ++i)
        if ((row.tested_masks & (1u << i)) && masks[i] != row.masks[i]) return false;
    return true;
}

// The index of the layout a pixel-format block names, or PIXEL_LAYOUT_COUNT
// when it names none we read. With DDPF_FOURCC set only dwFourCC decides;
// otherwise only the bit count, the masks and DDPF_PALETTEINDEXED8. No other
// field or flag plays a part.
constexpr int pixel_layout_index(const DdsPixelFormat& pf) {
    const bool by_fourcc = (pf.dwFlags & DDPF_FOURCC) != 0;
    for (int i = 0; i < PIXEL_LAYOUT_COUNT; ++i) {
        const PixelLayoutInfo& row = PIXEL_LAYOUTS[i];
        if (by_fourcc) {
            if (row.fourcc != 0 && row.fourcc == pf.dwFourCC) return i;
        } else if (row.fourcc == 0 && row.bit_count == pf.dwRGBBitCount && masks_match(row, pf) &&
                   (pf.dwFlags & row.required_flags) == row.required_flags) {
            return i;
        }
    }
    return PIXEL_LAYOUT_COUNT;
}

// The same as a row, or null.
constexpr const PixelLayoutInfo* find_pixel_layout(const DdsPixelFormat& pf) {
    const int index = pixel_layout_index(pf);
    return index < PIXEL_LAYOUT_COUNT ? &PIXEL_LAYOUTS[index] : nullptr;
}

static_assert(LayoutRowInPlace<first_layout_out_of_place(PIXEL_LAYOUTS)>::value);
static_assert(
    [] {
        for (const PixelLayoutInfo& row : PIXEL_LAYOUTS)
            if (row.name == nullptr) return false;
        return true;
    }(),
    "every PIXEL_LAYOUTS row has a name");
