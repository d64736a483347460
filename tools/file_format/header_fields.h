// Every field of the header, and of the extended header of DX10 files, by its
// name in the file format, and the names of the bits of the fields that hold
// flags: the one table that names a header's parts to a person.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tools/file_format/dds_header.h"

namespace file_format {

struct FlagName {
    uint32_t bit;
    const char* name;
};

inline constexpr FlagName HEADER_FLAGS[] = {
    {DDSD_CAPS, "DDSD_CAPS"},
    {DDSD_HEIGHT, "DDSD_HEIGHT"},
    {DDSD_WIDTH, "DDSD_WIDTH"},
    {DDSD_PITCH, "DDSD_PITCH"},
    {DDSD_PIXELFORMAT, "DDSD_PIXELFORMAT"},
    {DDSD_MIPMAPCOUNT, "DDSD_MIPMAPCOUNT"},
    {DDSD_LINEARSIZE, "DDSD_LINEARSIZE"},
    {DDSD_DEPTH, "DDSD_DEPTH"},
};
inline constexpr FlagName PIXEL_FORMAT_FLAGS[] = {
    {DDPF_ALPHAPIXELS, "DDPF_ALPHAPIXELS"},
    {DDPF_ALPHA, "DDPF_ALPHA"},
    {DDPF_FOURCC, "DDPF_FOURCC"},
    {DDPF_PALETTEINDEXED8, "DDPF_PALETTEINDEXED8"},
    {DDPF_RGB, "DDPF_RGB"},
    {DDPF_YUV, "DDPF_YUV"},
    {DDPF_LUMINANCE, "DDPF_LUMINANCE"},
    {DDPF_BUMPLUMINANCE, "DDPF_BUMPLUMINANCE"},
    {DDPF_BUMPDUDV, "DDPF_BUMPDUDV"},
};
inline constexpr FlagName CAPS_FLAGS[] = {
    {DDSCAPS_ALPHA, "DDSCAPS_ALPHA"},
    {DDSCAPS_COMPLEX, "DDSCAPS_COMPLEX"},
    {DDSCAPS_TEXTURE, "DDSCAPS_TEXTURE"},
    {DDSCAPS_MIPMAP, "DDSCAPS_MIPMAP"},
};
inline constexpr FlagName CAPS2_FLAGS[] = {
    {DDSCAPS2_CUBEMAP, "DDSCAPS2_CUBEMAP"},
    {DDSCAPS2_CUBEMAP_POSITIVEX, "DDSCAPS2_CUBEMAP_POSITIVEX"},
    {DDSCAPS2_CUBEMAP_NEGATIVEX, "DDSCAPS2_CUBEMAP_NEGATIVEX"},
    {DDSCAPS2_CUBEMAP_POSITIVEY, "DDSCAPS2_CUBEMAP_POSITIVEY"},
    {DDSCAPS2_CUBEMAP_NEGATIVEY, "DDSCAPS2_CUBEMAP_NEGATIVEY"},
    {DDSCAPS2_CUBEMAP_POSITIVEZ, "DDSCAPS2_CUBEMAP_POSITIVEZ"},
    {DDSCAPS2_CUBEMAP_NEGATIVEZ, "DDSCAPS2_CUBEMAP_NEGATIVEZ"},
    {DDSCAPS2_VOLUME, "DDSCAPS2_VOLUME"},
};
inline constexpr FlagName DX10_MISC_FLAGS[] = {{DDS_RESOURCE_MISC_TEXTURECUBE, "DDS_RESOURCE_MISC_TEXTURECUBE"}};

// How a person reads a field's value.
enum class FieldShows { number, hex, flags, code, words, dxgi_format };

struct HeaderField {
    size_t offset;  // from the start of the file
    const char* name;
    FieldShows shows;
    std::span<const FlagName> flags = {};  // FieldShows::flags
    size_t words = 1;                      // FieldShows::words: a run of u32
};

inline constexpr HeaderField HEADER_FIELDS[] = {
    {offset::magic, "magic", FieldShows::code},
    {offset::size, "dwSize", FieldShows::number},
    {offset::flags, "dwFlags", FieldShows::flags, HEADER_FLAGS},
    {offset::height, "dwHeight", FieldShows::number},
    {offset::width, "dwWidth", FieldShows::number},
    {offset::pitch_or_linear_size, "dwPitchOrLinearSize", FieldShows::number},
    {offset::depth, "dwDepth", FieldShows::number},
    {offset::mip_map_count, "dwMipMapCount", FieldShows::number},
    {offset::reserved1, "dwReserved1", FieldShows::words, {}, 11},
    {offset::pixel_format_size, "ddspf.dwSize", FieldShows::number},
    {offset::pixel_flags, "ddspf.dwFlags", FieldShows::flags, PIXEL_FORMAT_FLAGS},
    {offset::fourcc, "ddspf.dwFourCC", FieldShows::code},
    {offset::rgb_bit_count, "ddspf.dwRGBBitCount", FieldShows::number},
    {offset::r_mask, "ddspf.dwRBitMask", FieldShows::hex},
    {offset::g_mask, "ddspf.dwGBitMask", FieldShows::hex},
    {offset::b_mask, "ddspf.dwBBitMask", FieldShows::hex},
    {offset::a_mask, "ddspf.dwABitMask", FieldShows::hex},
    {offset::caps, "dwCaps", FieldShows::flags, CAPS_FLAGS},
    {offset::caps2, "dwCaps2", FieldShows::flags, CAPS2_FLAGS},
    {offset::caps3, "dwCaps3", FieldShows::hex},
    {offset::caps4, "dwCaps4", FieldShows::hex},
    {offset::reserved2, "dwReserved2", FieldShows::hex},
};

// Behind the header when ddspf.dwFourCC is DX10.
inline constexpr HeaderField DX10_FIELDS[] = {
    {offset::dx10_format, "dxgiFormat", FieldShows::dxgi_format},
    {offset::dx10_resource_dimension, "resourceDimension", FieldShows::number},
    {offset::dx10_misc_flag, "miscFlag", FieldShows::flags, DX10_MISC_FLAGS},
    {offset::dx10_array_size, "arraySize", FieldShows::number},
    {offset::dx10_misc_flags2, "miscFlags2", FieldShows::hex},
};

// The fields lie one after another from `start` to `end`, none missed.
constexpr bool fields_cover(std::span<const HeaderField> fields, size_t start, size_t end) {
    for (const HeaderField& field : fields) {
        if (field.offset != start) return false;
        start += 4 * field.words;
    }
    return start == end;
}
static_assert(fields_cover(HEADER_FIELDS, 0, FILE_HEADER_BYTES));
static_assert(fields_cover(DX10_FIELDS, FILE_HEADER_BYTES, FILE_HEADER_BYTES + DX10_HEADER_BYTES));

// The name of the field at `at`; an offset that starts no field is the caller's fault.
constexpr const char* field_name(size_t at) {
    for (const HeaderField& field : HEADER_FIELDS)
        if (field.offset == at) return field.name;
    for (const HeaderField& field : DX10_FIELDS)
        if (field.offset == at) return field.name;
    std::abort();
}

// The name of a bit of a flag table; a bit the table lacks is the caller's fault.
constexpr const char* flag_name(std::span<const FlagName> flags, uint32_t bit) {
    for (const FlagName& flag : flags)
        if (flag.bit == bit) return flag.name;
    std::abort();
}

}  // namespace file_format
