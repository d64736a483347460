// The DDS header as the file format lays it out, for every program around the
// module: field offsets and flag values by name, the one little-endian reader
// and writer, and the header's 128 bytes built from or read into named fields.
// Written from the file format, independently of the module's own records
// (dds/), so each checks the other.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace file_format {

using Bytes = std::vector<uint8_t>;

// ---- Little-endian values ----

template <class T>
concept LittleEndianValue = std::is_integral_v<T> || std::is_floating_point_v<T>;

template <class T>
using bits_of = std::conditional_t<
    sizeof(T) == 8, uint64_t,
    std::conditional_t<sizeof(T) == 4, uint32_t, std::conditional_t<sizeof(T) == 2, uint16_t, uint8_t>>>;

// A read or write past the end is a fault of the caller, stopped here rather
// than left to touch other memory.
constexpr void check_within(size_t size, size_t offset, size_t count) {
    if (offset > size || size - offset < count) std::abort();
}

// The T stored low byte first at `offset`; floats by their bits.
template <LittleEndianValue T>
constexpr T le_read(std::span<const uint8_t> bytes, size_t offset) {
    check_within(bytes.size(), offset, sizeof(T));
    bits_of<T> value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value |= bits_of<T>(bits_of<T>(bytes[offset + i]) << (8 * i));
    return std::bit_cast<T>(value);
}

template <LittleEndianValue T>
constexpr void le_write(std::span<uint8_t> bytes, size_t offset, T value) {
    check_within(bytes.size(), offset, sizeof(T));
    const auto bits = std::bit_cast<bits_of<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) bytes[offset + i] = uint8_t(bits >> (8 * i));
}

// The low `count` bytes of `value` (all of them by default) added at the end.
template <LittleEndianValue T>
void le_append(Bytes& bytes, T value, size_t count = sizeof(T)) {
    const uint64_t bits = std::bit_cast<bits_of<T>>(value);
    for (size_t i = 0; i < count; ++i) bytes.push_back(uint8_t(bits >> (8 * i)));
}

// A four-character code as the file holds it: the first character lowest.
constexpr uint32_t fourcc(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

// ---- Sizes and values ----

inline constexpr uint32_t DDS_MAGIC = 0x20534444;        // "DDS "
inline constexpr size_t FILE_HEADER_BYTES = 128;         // magic and surface description
inline constexpr uint32_t HEADER_SIZE = 124;             // dwSize: the surface description alone
inline constexpr uint32_t PIXEL_FORMAT_SIZE = 32;        // ddspf.dwSize
inline constexpr uint32_t MAX_PALETTE_BYTES = 1024;      // 256 entries of R, G, B, A
inline constexpr uint32_t FOURCC_DX10 = fourcc("DX10");  // an extended header follows
inline constexpr size_t DX10_HEADER_BYTES = 20;

// dwFlags
inline constexpr uint32_t DDSD_CAPS = 0x1;
inline constexpr uint32_t DDSD_HEIGHT = 0x2;
inline constexpr uint32_t DDSD_WIDTH = 0x4;
inline constexpr uint32_t DDSD_PITCH = 0x8;
inline constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
inline constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;
inline constexpr uint32_t DDSD_LINEARSIZE = 0x80000;
inline constexpr uint32_t DDSD_DEPTH = 0x800000;
inline constexpr uint32_t DDSD_REQUIRED = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;  // 0x1007
static_assert(DDSD_REQUIRED == 0x1007);

// ddspf.dwFlags; only DDPF_FOURCC and DDPF_PALETTEINDEXED8 are read by the loader.
inline constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
inline constexpr uint32_t DDPF_ALPHA = 0x2;
inline constexpr uint32_t DDPF_FOURCC = 0x4;
inline constexpr uint32_t DDPF_PALETTEINDEXED8 = 0x20;
inline constexpr uint32_t DDPF_RGB = 0x40;
inline constexpr uint32_t DDPF_YUV = 0x200;
inline constexpr uint32_t DDPF_LUMINANCE = 0x20000;
inline constexpr uint32_t DDPF_BUMPLUMINANCE = 0x40000;
inline constexpr uint32_t DDPF_BUMPDUDV = 0x80000;

// dwCaps
inline constexpr uint32_t DDSCAPS_ALPHA = 0x2;
inline constexpr uint32_t DDSCAPS_COMPLEX = 0x8;
inline constexpr uint32_t DDSCAPS_TEXTURE = 0x1000;
inline constexpr uint32_t DDSCAPS_MIPMAP = 0x400000;

// dwCaps2: what a file holds beyond one surface
inline constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200;
inline constexpr uint32_t DDSCAPS2_CUBEMAP_POSITIVEX = 0x400;
inline constexpr uint32_t DDSCAPS2_CUBEMAP_NEGATIVEX = 0x800;
inline constexpr uint32_t DDSCAPS2_CUBEMAP_POSITIVEY = 0x1000;
inline constexpr uint32_t DDSCAPS2_CUBEMAP_NEGATIVEY = 0x2000;
inline constexpr uint32_t DDSCAPS2_CUBEMAP_POSITIVEZ = 0x4000;
inline constexpr uint32_t DDSCAPS2_CUBEMAP_NEGATIVEZ = 0x8000;
inline constexpr uint32_t DDSCAPS2_CUBEMAP_ALLFACES = 0xfc00;
inline constexpr uint32_t DDSCAPS2_VOLUME = 0x200000;

// The extended header's miscFlag
inline constexpr uint32_t DDS_RESOURCE_MISC_TEXTURECUBE = 0x4;

// ---- Where each field lies, from the start of the file ----

namespace offset {
inline constexpr size_t magic = 0;
inline constexpr size_t size = 4;
inline constexpr size_t flags = 8;
inline constexpr size_t height = 12;
inline constexpr size_t width = 16;
inline constexpr size_t pitch_or_linear_size = 20;  // the palette length in the palette layouts
inline constexpr size_t depth = 24;
inline constexpr size_t mip_map_count = 28;
inline constexpr size_t reserved1 = 32;  // 11 words
inline constexpr size_t pixel_format = 76;
inline constexpr size_t pixel_format_size = 76;
inline constexpr size_t pixel_flags = 80;
inline constexpr size_t fourcc = 84;
inline constexpr size_t rgb_bit_count = 88;
inline constexpr size_t masks = 92;  // R, G, B, A: one word each
inline constexpr size_t r_mask = 92;
inline constexpr size_t g_mask = 96;
inline constexpr size_t b_mask = 100;
inline constexpr size_t a_mask = 104;
inline constexpr size_t caps = 108;
inline constexpr size_t caps2 = 112;
inline constexpr size_t caps3 = 116;
inline constexpr size_t caps4 = 120;
inline constexpr size_t reserved2 = 124;
inline constexpr size_t dx10_format = 128;  // the extended header, when the FourCC is DX10
inline constexpr size_t dx10_resource_dimension = 132;
inline constexpr size_t dx10_misc_flag = 136;
inline constexpr size_t dx10_array_size = 140;
inline constexpr size_t dx10_misc_flags2 = 144;
}  // namespace offset

static_assert(offset::reserved1 + 11 * 4 == offset::pixel_format);
static_assert(offset::pixel_format + PIXEL_FORMAT_SIZE == offset::caps);
static_assert(offset::a_mask + 4 == offset::caps && offset::reserved2 + 4 == FILE_HEADER_BYTES);
static_assert(FILE_HEADER_BYTES == 4 + HEADER_SIZE);
static_assert(offset::dx10_misc_flags2 + 4 == FILE_HEADER_BYTES + DX10_HEADER_BYTES);

// ---- The header by field ----

struct PixelFormat {
    uint32_t size = PIXEL_FORMAT_SIZE;
    uint32_t flags = 0;
    uint32_t fourcc = 0;
    uint32_t rgb_bit_count = 0;
    std::array<uint32_t, 4> masks{};  // R, G, B, A
};

// Defaults as a writer fills them; reserved words are zero.
struct Header {
    uint32_t magic = DDS_MAGIC;
    uint32_t size = HEADER_SIZE;
    uint32_t flags = DDSD_REQUIRED;
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t pitch_or_linear_size = 0;
    uint32_t depth = 0;
    uint32_t mip_map_count = 0;
    PixelFormat pixel_format;
    uint32_t caps = DDSCAPS_TEXTURE;
    uint32_t caps2 = 0, caps3 = 0, caps4 = 0;
};

// Every word of the pixel format, then of the header, with its file offset:
// the one list that writing and reading both walk. `visit(offset, word)`.
template <typename Format, typename Visit>
constexpr void for_each_pixel_format_word(Format& pf, Visit&& visit) {
    visit(offset::pixel_format_size, pf.size);
    visit(offset::pixel_flags, pf.flags);
    visit(offset::fourcc, pf.fourcc);
    visit(offset::rgb_bit_count, pf.rgb_bit_count);
    for (size_t i = 0; i < 4; ++i) visit(offset::masks + 4 * i, pf.masks[i]);
}

template <typename HeaderRecord, typename Visit>
constexpr void for_each_header_word(HeaderRecord& h, Visit&& visit) {
    visit(offset::magic, h.magic);
    visit(offset::size, h.size);
    visit(offset::flags, h.flags);
    visit(offset::height, h.height);
    visit(offset::width, h.width);
    visit(offset::pitch_or_linear_size, h.pitch_or_linear_size);
    visit(offset::depth, h.depth);
    visit(offset::mip_map_count, h.mip_map_count);
    for_each_pixel_format_word(h.pixel_format, visit);
    visit(offset::caps, h.caps);
    visit(offset::caps2, h.caps2);
    visit(offset::caps3, h.caps3);
    visit(offset::caps4, h.caps4);
}

// The 128 bytes of `header`.
inline Bytes header_bytes(const Header& header) {
    Bytes bytes(FILE_HEADER_BYTES, 0);
    for_each_header_word(header, [&](size_t at, uint32_t value) { le_write<uint32_t>(bytes, at, value); });
    return bytes;
}

// The pixel-format block at file offset 76 of `bytes` (at least 108 bytes;
// shorter is a fault of the caller).
inline PixelFormat read_pixel_format(std::span<const uint8_t> bytes) {
    PixelFormat pf;
    for_each_pixel_format_word(pf, [&](size_t at, uint32_t& word) { word = le_read<uint32_t>(bytes, at); });
    return pf;
}

// The fields of the first 128 bytes of `bytes` (at least that many; fewer is
// a fault of the caller).
inline Header read_header(std::span<const uint8_t> bytes) {
    Header h;
    for_each_header_word(h, [&](size_t at, uint32_t& word) { word = le_read<uint32_t>(bytes, at); });
    return h;
}

}  // namespace file_format
