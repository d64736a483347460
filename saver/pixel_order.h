// Host pixels into the file's pixel order, one whole row at a time. Bytes
// are moved, never reinterpreted: floats keep every bit.
#pragma once

#include <cstddef>
#include <cstdint>

// Makes the file row of `width` pixels from the host's row and returns it:
// the host's own bytes for a kind stored as it comes, else the row converted
// into `converted`, which holds one file row.
using RowPreparer = const uint8_t* (*)(const void* host_row, uint8_t* converted, uint32_t width);

// The host's row as it is; `converted` is not touched (and may be null).
const uint8_t* host_row_as_is(const void* host_row, uint8_t* converted, uint32_t width);
// R, G, B bytes to B, G, R.
const uint8_t* reorder_rgb8_as_bgr8(const void* host_row, uint8_t* converted, uint32_t width);
// R, G, B, A bytes to B, G, R, A.
const uint8_t* reorder_rgba8_as_bgra8(const void* host_row, uint8_t* converted, uint32_t width);
// R, G, B floats to R, G, B, 1.0.
const uint8_t* rgb_f32_with_alpha(const void* host_row, uint8_t* converted, uint32_t width);

// How a kind's file rows are made, for its KindFormat row.
struct RowPreparation {
    RowPreparer prepare;
    bool converts;  // into the writer's converted row, which must then exist
};

inline constexpr RowPreparation AS_HOST_ROW{host_row_as_is, false};
inline constexpr RowPreparation RGB8_AS_BGR8{reorder_rgb8_as_bgr8, true};
inline constexpr RowPreparation RGBA8_AS_BGRA8{reorder_rgba8_as_bgra8, true};
inline constexpr RowPreparation RGB_F32_WITH_ALPHA{rgb_f32_with_alpha, true};

// count pixels of R, G, B floats become R, G, B, 1.0; a count of 0 or less
// does nothing. Returns destination.
void* expand_rgb_to_rgba_f32(const void* source, void* destination, int32_t count);
