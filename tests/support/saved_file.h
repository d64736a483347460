// Expected saved files for the tests: the kit's header per kind, the default
// palette, and helpers that spell out file bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "plugin/image_sink.h"
#include "tools/file_format/saved_file.h"

using namespace file_format;

// Little-endian bytes of 32-bit words (float bits included).
inline Bytes le_words(std::initializer_list<uint32_t> words) {
    Bytes bytes;
    for (uint32_t word : words) le_append(bytes, word);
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

// 256 entries of black with 255 in every fourth byte.
inline Bytes default_palette() {
    Bytes palette(MAX_PALETTE_BYTES, 0);
    for (size_t i = 3; i < palette.size(); i += 4) palette[i] = 255;
    return palette;
}

// Header, then the palette for the palette layout.
inline Bytes expected_prefix(int32_t kind, uint32_t width, uint32_t height, const Bytes& palette = default_palette()) {
    if (saved_kind(kind).layout().shape != LayoutShape::palette) return expected_header(kind, width, height);
    return concat({expected_header(kind, width, height), palette});
}
