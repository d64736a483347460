// How each uncompressed layout becomes host pixels: the host kind, and the
// function that converts one whole file row into one host row (null when the
// file row already is the host row). An in-place converter may be given the
// file row as its host row.
#pragma once

#include <cstdint>

#include "dds/pixel_layout.h"
#include "plugin/image_sink.h"

using RowConverter = void (*)(const uint8_t* file_row, uint8_t* host_row, uint32_t width);

struct RowConversion {
    ImageKind kind;
    RowConverter convert;
    bool in_place;
};

// Null for the layouts that are not read row by row (palette and block layouts).
const RowConversion* row_conversion(PixelLayout layout);
