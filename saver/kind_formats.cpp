#include "saver/saver.h"

namespace {

constexpr uint32_t PF_SIZE = sizeof(DdsPixelFormat);

// One row per ImageKind, in kind order.
constexpr KindFormat KIND_FORMATS[IMAGE_KIND_COUNT] = {
    // KIND_RGB8: bytes B, G, R
    {PixelLayout::R8G8B8, {PF_SIZE, DDPF_RGB, 0, 24, 0x00ff0000, 0x0000ff00, 0x000000ff, 0},
     0, 0, 0, 3, 1, writer_put_row_rgb8},
    // KIND_MONO8: an alpha-only surface, not luminance
    {PixelLayout::A8, {PF_SIZE, DDPF_ALPHA, 0, 8, 0, 0, 0, 0x000000ff},
     0, DDSCAPS_ALPHA, 0, 1, 0, writer_put_row_raw},
    // KIND_INDEXED8: the 1024-byte palette lies between header and rows
    {PixelLayout::P8, {PF_SIZE, DDPF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0},
     DDSD_LINEARSIZE, 0, DDS_PALETTE_SIZE, 1, 0, writer_put_row_raw},
    // KIND_MONO_F32
    {PixelLayout::R32F, {PF_SIZE, DDPF_FOURCC, FOURCC_R32F, 0, 0, 0, 0, 0},
     0, 0, 0, 4, 0, writer_put_row_raw},
    // KIND_RGB_F32: the four-float layout, alpha 1.0 added
    {PixelLayout::A32B32G32R32F, {PF_SIZE, DDPF_FOURCC, FOURCC_A32B32G32R32F, 0, 0, 0, 0, 0},
     0, 0, 0, 16, 1, writer_put_row_rgb_f32},
    // KIND_RGBA8: bytes B, G, R, A
    {PixelLayout::A8R8G8B8, {PF_SIZE, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000},
     0, DDSCAPS_ALPHA, 0, 4, 1, writer_put_row_rgba8},
    // KIND_RGBA_F32
    {PixelLayout::A32B32G32R32F, {PF_SIZE, DDPF_FOURCC, FOURCC_A32B32G32R32F, 0, 0, 0, 0, 0},
     0, 0, 0, 16, 0, writer_put_row_raw},
};

}  // namespace

const KindFormat* kind_format(int32_t kind) { return is_image_kind(kind) ? &KIND_FORMATS[kind] : nullptr; }
