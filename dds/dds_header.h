// The DDS file records as they lie on disk: little-endian, magic included.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t DDS_MAGIC = 0x20534444;   // "DDS "
// The magic counts towards this size, so 128 is also the file offset of the first byte after the
// header, be it palette or pixels.
inline constexpr uint32_t DDS_HEADER_SIZE = 128;    // magic + 124-byte description
inline constexpr uint32_t DDS_PALETTE_SIZE = 1024;  // 256 entries of R, G, B, A

// Header dwFlags
inline constexpr uint32_t DDSD_CAPS = 0x1;
inline constexpr uint32_t DDSD_HEIGHT = 0x2;
inline constexpr uint32_t DDSD_WIDTH = 0x4;
inline constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
inline constexpr uint32_t DDSD_LINEARSIZE = 0x80000;

// Pixel-format dwFlags
inline constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
inline constexpr uint32_t DDPF_ALPHA = 0x2;
inline constexpr uint32_t DDPF_FOURCC = 0x4;
// Tells the palette layouts apart: their rows in PIXEL_LAYOUTS have four zero masks, so without
// this bit an 8-bit block with zero masks matches no row.
inline constexpr uint32_t DDPF_PALETTEINDEXED8 = 0x20;
inline constexpr uint32_t DDPF_RGB = 0x40;

// dwCaps
inline constexpr uint32_t DDSCAPS_ALPHA = 0x2;
inline constexpr uint32_t DDSCAPS_TEXTURE = 0x1000;

constexpr uint32_t make_fourcc(char a, char b, char c, char d) {
    // Each char goes through uint8_t first, since a signed char above 0x7f would sign-extend over
    // the other bytes; widening to uint32_t then keeps the shift by 24 out of signed int. 'D',
    // 'X', 'T', '1' gives 0x31545844, which lies on disk as 44 58 54 31.
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// dwFourCC: Direct3D 9 format numbers, or four characters in file order.
inline constexpr uint32_t FOURCC_A16B16G16R16 = 36;
// Codes must be nonzero, because PIXEL_LAYOUTS uses a fourcc of 0 to mark a row matched by masks.
inline constexpr uint32_t FOURCC_R16F = 111;
inline constexpr uint32_t FOURCC_G16R16F = 112;
inline constexpr uint32_t FOURCC_A16B16G16R16F = 113;
inline constexpr uint32_t FOURCC_R32F = 114;
inline constexpr uint32_t FOURCC_G32R32F = 115;
inline constexpr uint32_t FOURCC_A32B32G32R32F = 116;
inline constexpr uint32_t FOURCC_DXT1 = make_fourcc('D', 'X', 'T', '1');
inline constexpr uint32_t FOURCC_DXT2 = make_fourcc('D', 'X', 'T', '2');
inline constexpr uint32_t FOURCC_DXT3 = make_fourcc('D', 'X', 'T', '3');
inline constexpr uint32_t FOURCC_DXT4 = make_fourcc('D', 'X', 'T', '4');
inline constexpr uint32_t FOURCC_DXT5 = make_fourcc('D', 'X', 'T', '5');

struct DdsPixelFormat {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwFourCC;
    uint32_t dwRGBBitCount;
    // Masks apply to the pixel read as a little-endian integer, so a red mask of 0x00ff0000 puts
    // red in the third byte and blue first.
    uint32_t dwRBitMask;
    uint32_t dwGBitMask;
    uint32_t dwBBitMask;
    uint32_t dwABitMask;
};

struct DdsHeader {
    uint32_t magic;
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwHeight;
    uint32_t dwWidth;
    // For palette layouts the load fuzz target takes this as the palette's length in bytes, not as
    // a row pitch.
    uint32_t dwPitchOrLinearSize;
    uint32_t dwDepth;
    uint32_t dwMipMapCount;
    // Unused here, but its 44 bytes carry ddspf from offset 32 to 76.
    uint32_t dwReserved1[11];
    DdsPixelFormat ddspf;
    uint32_t dwCaps;
    uint32_t dwCaps2;
    uint32_t dwCaps3;
    uint32_t dwCaps4;
    uint32_t dwReserved2;
};

static_assert(sizeof(DdsPixelFormat) == 32);
// Swapping two uint32_t fields would leave sizeof unchanged, so each offset is pinned as well.
static_assert(offsetof(DdsPixelFormat, dwFlags) == 4);
static_assert(offsetof(DdsPixelFormat, dwFourCC) == 8);
static_assert(offsetof(DdsPixelFormat, dwRGBBitCount) == 12);
static_assert(offsetof(DdsPixelFormat, dwRBitMask) == 16);
static_assert(offsetof(DdsPixelFormat, dwGBitMask) == 20);
static_assert(offsetof(DdsPixelFormat, dwBBitMask) == 24);
static_assert(offsetof(DdsPixelFormat, dwABitMask) == 28);

static_assert(sizeof(DdsHeader) == DDS_HEADER_SIZE);
// Offsets count from the magic, so they are 4 higher than in a description that starts at dwSize.
static_assert(offsetof(DdsHeader, dwSize) == 4);
static_assert(offsetof(DdsHeader, dwFlags) == 8);
static_assert(offsetof(DdsHeader, dwHeight) == 12);
static_assert(offsetof(DdsHeader, dwWidth) == 16);
static_assert(offsetof(DdsHeader, dwPitchOrLinearSize) == 20);
static_assert(offsetof(DdsHeader, dwDepth) == 24);
static_assert(offsetof(DdsHeader, dwMipMapCount) == 28);
static_assert(offsetof(DdsHeader, dwReserved1) == 32);
static_assert(offsetof(DdsHeader, ddspf) == 76);
static_assert(offsetof(DdsHeader, dwCaps) == 108);
static_assert(offsetof(DdsHeader, dwCaps2) == 112);
static_assert(offsetof(DdsHeader, dwCaps3) == 116);
static_assert(offsetof(DdsHeader, dwCaps4) == 120);
static_assert(offsetof(DdsHeader, dwReserved2) == 124);

// The records are read and written as raw bytes; both targets are little-endian.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
