// Reading a PNG file through libpng, for the programs around the module that
// have it (the Linux builds): ddshost's save and the tests' reference
// decodings. Each asks for the samples it works in; no gamma or colour
// transform is applied in any of them.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class PngSamples {
    // The file's own channels and depth: palettes become colours, greys of
    // fewer than 8 bits become 8-bit ones, tRNS becomes an alpha channel.
    own,
    // As `own`, except that a palette file keeps its indices, one byte each,
    // and hands over its palette.
    own_or_indices,
    // 8-bit R, G, B, A, whatever the file holds.
    rgba8,
};

struct PngPicture {
    uint32_t width = 0, height = 0;
    uint32_t channels = 0;  // 1 grey (or index), 2 grey + alpha, 3 RGB, 4 RGBA
    uint32_t depth = 8;     // 8 or 16
    // Row after row, row_bytes each; 16-bit samples stay big-endian, as PNG stores them.
    std::vector<uint8_t> bytes;
    size_t row_bytes = 0;
    // Indices kept: R, G, B, A of each entry.
    std::vector<std::array<uint8_t, 4>> palette;
};

// Reads all of `file` (left open) into `picture`; false, with libpng's reason
// in `error`, when the PNG data is damaged.
bool read_png_file(std::FILE* file, PngSamples samples, PngPicture& picture, std::string& error);
