// Host pixels into the file's pixel order, one whole row at a time. Bytes
// are moved, never reinterpreted: floats keep every bit.
#pragma once

#include <cstddef>
#include <cstdint>

// R, G, B bytes to B, G, R.
void reorder_rgb8_as_bgr8(const uint8_t* source, uint8_t* destination, uint32_t width);
// R, G, B, A bytes to B, G, R, A.
void reorder_rgba8_as_bgra8(const uint8_t* source, uint8_t* destination, uint32_t width);
// count pixels of R, G, B floats become R, G, B, 1.0; a count of 0 or less
// does nothing. Returns destination.
void* expand_rgb_to_rgba_f32(const void* source, void* destination, int32_t count);
