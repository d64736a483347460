// Pictures as files hold them, and the conversions between them and the rows
// a host image of each kind carries.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/host/host_jobs.h"

struct Picture {
    uint32_t width = 0, height = 0;
    uint32_t channels = 0;  // 1 grey (or index), 2 grey + alpha, 3 RGB, 4 RGBA
    uint32_t depth = 8;     // 8 or 16: `samples`; 32: `floats`
    std::vector<uint16_t> samples;
    std::vector<float> floats;
    std::vector<std::array<uint8_t, 4>> palette;  // non-empty: `samples` are indices

    size_t sample_count() const { return size_t(width) * height * channels; }
};

// What the host received: 8-bit kinds as 8-bit samples (indexed with the
// palette the loader sent), float kinds as floats bit for bit when
// `keep_floats`, else as 16-bit samples clamped to 0..1.
Picture picture_from_load(const LoadRecord& record, bool keep_floats);

// A one-channel picture that holds alpha (D3DFMT_A8) as black with that
// alpha, so that what lies behind it shows where it is transparent.
Picture alpha_over_black(const Picture& alpha);

// The float samples of a float kind as received, and how many of them PNG
// clips because they lie outside 0..1 (NaN included).
struct FloatRange {
    size_t samples = 0, outside = 0;
    float lowest = 0, highest = 0;  // of the numbers among them
};
FloatRange float_range(const LoadRecord& record);
// Says what PNG clips, and how to keep it; empty when nothing is clipped.
std::string clipping_note(const FloatRange& range);

// A host image of `kind` made from a picture, ready for the saver's sink.
struct HostImage {
    int32_t kind = -1;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;                  // rows of width * kind_bytes_per_pixel[kind]
    std::vector<std::array<uint8_t, 4>> palette;  // KIND_INDEXED8
    std::vector<std::string> notes;               // what the kind cannot carry and was dropped or approximated

    size_t row_bytes() const { return size_t(width) * kind_bytes_per_pixel[kind]; }
};

HostImage host_image_from_picture(const Picture& picture, int32_t kind);
