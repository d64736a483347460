// What a saved file must hold, written out per image kind at the file's byte
// offsets, independently of the module's own tables: the one table of the
// saver's header per kind, for the tests and the save fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "plugin/image_sink.h"
#include "tests/support/file_layouts.h"

using Bytes = std::vector<uint8_t>;

struct ExpectedKindHeader {
    const char* layout;      // the file layout written, as the tests' layout table names it
    uint32_t flags;          // offset 8
    uint32_t pitch;          // offset 20
    uint32_t pixel_flags;    // offset 80
    uint32_t fourcc;         // offset 84
    uint32_t bit_count;      // offset 88
    uint32_t masks[4];       // offsets 92, 96, 100, 104: R, G, B, A
    uint32_t caps;           // offset 108
    uint32_t data_start;     // where row 0 begins

    uint32_t file_pixel_bytes() const { return find_file_layout(layout)->file_bytes; }
};

inline const ExpectedKindHeader& expected_kind_header(int32_t kind) {
    static const ExpectedKindHeader table[IMAGE_KIND_COUNT] = {
        {"R8G8B8", 0x1007, 0, 0x40, 0, 24, {0x00ff0000, 0x0000ff00, 0x000000ff, 0}, 0x1000, 128},                   // RGB8
        {"A8", 0x1007, 0, 0x02, 0, 8, {0, 0, 0, 0x000000ff}, 0x1002, 128},                                          // MONO8
        {"P8", 0x81007, 1024, 0x20, 0, 8, {0, 0, 0, 0}, 0x1000, 1152},                                              // INDEXED8
        {"R32F", 0x1007, 0, 0x04, 114, 0, {0, 0, 0, 0}, 0x1000, 128},                                               // MONO_F32
        {"A32B32G32R32F", 0x1007, 0, 0x04, 116, 0, {0, 0, 0, 0}, 0x1000, 128},                                      // RGB_F32
        {"A8R8G8B8", 0x1007, 0, 0x41, 0, 32, {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000}, 0x1002, 128},          // RGBA8
        {"A32B32G32R32F", 0x1007, 0, 0x04, 116, 0, {0, 0, 0, 0}, 0x1000, 128},                                      // RGBA_F32
    };
    return table[kind];
}

inline void put_le32(Bytes& bytes, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}

inline uint32_t get_le32(const Bytes& bytes, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= uint32_t(bytes[offset + i]) << (8 * i);
    return value;
}

// Little-endian bytes of 32-bit words (float bits included).
inline Bytes le_words(std::initializer_list<uint32_t> words) {
    Bytes bytes(words.size() * 4);
    size_t offset = 0;
    for (uint32_t word : words) put_le32(bytes, (offset++) * 4, word);
    return bytes;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    size_t total = 0;
    for (const Bytes& part : parts) total += part.size();
    Bytes all(total);
    uint8_t* to = all.data();
    for (const Bytes& part : parts) {
        if (part.empty()) continue;
        std::memcpy(to, part.data(), part.size());
        to += part.size();
    }
    return all;
}

// The 128 header bytes of a saved image of this kind and size.
inline Bytes expected_header(int32_t kind, uint32_t width, uint32_t height) {
    const ExpectedKindHeader& e = expected_kind_header(kind);
    Bytes h(128, 0);
    h[0] = 'D', h[1] = 'D', h[2] = 'S', h[3] = ' ';
    put_le32(h, 4, 124);
    put_le32(h, 8, e.flags);
    put_le32(h, 12, height);
    put_le32(h, 16, width);
    put_le32(h, 20, e.pitch);
    put_le32(h, 76, 32);
    put_le32(h, 80, e.pixel_flags);
    put_le32(h, 84, e.fourcc);
    put_le32(h, 88, e.bit_count);
    for (size_t i = 0; i < 4; ++i) put_le32(h, 92 + 4 * i, e.masks[i]);
    put_le32(h, 108, e.caps);
    return h;
}

// 256 entries of black with 255 in every fourth byte.
inline Bytes default_palette() {
    Bytes palette(1024, 0);
    for (size_t i = 3; i < palette.size(); i += 4) palette[i] = 255;
    return palette;
}

// Header, then the palette for the palette layout.
inline Bytes expected_prefix(int32_t kind, uint32_t width, uint32_t height, const Bytes& palette = default_palette()) {
    if (kind != KIND_INDEXED8) return expected_header(kind, width, height);
    return concat({expected_header(kind, width, height), palette});
}
