/*
 * Each preparer returns the pointer that writer_put_row then writes to the file, once for the row
 * and once for each gap copy before it, so the bytes must stay unchanged until that call ends.
 */
#include "saver/pixel_order.h"

#include <cstring>

#include "pixels/pixel_ops.h"

const uint8_t* host_row_as_is(const void* host_row, uint8_t*, uint32_t) {
    // No copy is made, so the result is valid only as long as the host's row.
    return static_cast<const uint8_t*>(host_row);
}

const uint8_t* reorder_rgb8_as_bgr8(const void* host_row, uint8_t* converted, uint32_t width) {
    swap_red_blue_rgb_row(static_cast<const uint8_t*>(host_row), converted, width);
    return converted;
}

const uint8_t* reorder_rgba8_as_bgra8(const void* host_row, uint8_t* converted, uint32_t width) {
    swap_red_blue_rgba_row(static_cast<const uint8_t*>(host_row), converted, width);
    return converted;
}

// The width fits a signed count: set_size refuses rows longer than 32 bits can say.
const uint8_t* rgb_f32_with_alpha(const void* host_row, uint8_t* converted, uint32_t width) {
    return static_cast<const uint8_t*>(expand_rgb_to_rgba_f32(host_row, converted, int32_t(width)));
}

void* expand_rgb_to_rgba_f32(const void* source, void* destination, int32_t count) {
    static constexpr uint32_t ONE = 0x3f800000;  // 1.0f
    const auto* from = static_cast<const uint8_t*>(source);
    auto* to = static_cast<uint8_t*>(destination);
    // Source and destination must not overlap: pixel 0 writes bytes 0..15, and its alpha at 12..15
    // would overwrite the red of source pixel 1 before it is read.
    for (int32_t i = 0; i < count; ++i, from += 12, to += 16) {
        // memcpy also lets both rows have any alignment.
        std::memcpy(to, from, 12);
        std::memcpy(to + 12, &ONE, 4);
    }
    return destination;
}
