// The image kinds as C++ tables, for the module and the C++ hosts around it.
#pragma once

#include "plugin/image_sink.h"

// Bytes of one host pixel, indexed by kind. Rows are width times this, unpadded.
inline constexpr uint32_t kind_bytes_per_pixel[IMAGE_KIND_COUNT] = IMAGE_KIND_BYTES_PER_PIXEL;

inline constexpr bool is_image_kind(int32_t kind) { return kind >= 0 && kind < IMAGE_KIND_COUNT; }
