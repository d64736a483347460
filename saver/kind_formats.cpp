#include "saver/saver.h"

namespace {

constexpr uint32_t PF_SIZE = sizeof(DdsPixelFormat);

using P = PixelLayout;

// One row per ImageKind, in kind order; a missing row shifts or zero-fills
// the rows behind it, which the kind check below catches.
// clang-format off
constexpr KindFormat KIND_FORMATS[IMAGE_KIND_COUNT] = {
    // bytes B, G, R
    {KIND_RGB8, P::R8G8B8, {PF_SIZE, DDPF_RGB, 0, 24, 0x00ff0000, 0x0000ff00, 0x000000ff, 0},
     0, 0, 0, RGB8_AS_BGR8},
    // an alpha-only surface, not luminance
    {KIND_MONO8, P::A8, {PF_SIZE, DDPF_ALPHA, 0, 8, 0, 0, 0, 0x000000ff},
     0, DDSCAPS_ALPHA, 0, AS_HOST_ROW},
    // the 1024-byte palette lies between header and rows
    {KIND_INDEXED8, P::P8, {PF_SIZE, DDPF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0},
     DDSD_LINEARSIZE, 0, DDS_PALETTE_SIZE, AS_HOST_ROW},
    {KIND_MONO_F32, P::R32F, {PF_SIZE, DDPF_FOURCC, FOURCC_R32F, 0, 0, 0, 0, 0},
     0, 0, 0, AS_HOST_ROW},
    // the four-float layout, alpha 1.0 added
    {KIND_RGB_F32, P::A32B32G32R32F, {PF_SIZE, DDPF_FOURCC, FOURCC_A32B32G32R32F, 0, 0, 0, 0, 0},
     0, 0, 0, RGB_F32_WITH_ALPHA},
    // bytes B, G, R, A
    {KIND_RGBA8, P::A8R8G8B8, {PF_SIZE, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000},
     0, DDSCAPS_ALPHA, 0, RGBA8_AS_BGRA8},
    {KIND_RGBA_F32, P::A32B32G32R32F, {PF_SIZE, DDPF_FOURCC, FOURCC_A32B32G32R32F, 0, 0, 0, 0, 0},
     0, 0, 0, AS_HOST_ROW},
};
// clang-format on

static_assert(
    [] {
        for (int32_t i = 0; i < IMAGE_KIND_COUNT; ++i)
            if (KIND_FORMATS[i].kind != i) return false;
        return true;
    }(),
    "KIND_FORMATS rows follow the ImageKind order");

// What the saver writes, the loader reads back as the layout the row names.
static_assert(
    [] {
        for (const KindFormat& row : KIND_FORMATS)
            if (pixel_layout_index(row.pixel_format) != static_cast<int>(row.layout)) return false;
        return true;
    }(),
    "each kind's pixel format names its layout");

// A row stored as the host gives it must already have the file's pixel size.
static_assert(
    [] {
        for (const KindFormat& row : KIND_FORMATS)
            if (!converts_rows(row) && kind_bytes_per_pixel[row.kind] != file_bytes_per_pixel(row)) return false;
        return true;
    }(),
    "unconverted rows are file rows");

// The palette is written exactly for the layout whose header gives its length.
static_assert(
    [] {
        for (const KindFormat& row : KIND_FORMATS) {
            const bool palette = (row.pixel_format.dwFlags & DDPF_PALETTEINDEXED8) != 0;
            if (row.pitch_or_linear_size != (palette ? DDS_PALETTE_SIZE : 0)) return false;
        }
        return true;
    }(),
    "the palette's length is in the header of the palette layout only");

}  // namespace

const KindFormat* kind_format(int32_t kind) { return is_image_kind(kind) ? &KIND_FORMATS[kind] : nullptr; }
