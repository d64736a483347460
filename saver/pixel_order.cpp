#include "saver/pixel_order.h"

#include <cstring>

#include "pixels/pixel_ops.h"

void reorder_rgb8_as_bgr8(const uint8_t* source, uint8_t* destination, uint32_t width) {
    swap_red_blue_rgb_row(source, destination, width);
}

void reorder_rgba8_as_bgra8(const uint8_t* source, uint8_t* destination, uint32_t width) {
    const size_t bytes = size_t(width) * 4;
    for (size_t i = 0; i < bytes; i += 4) {
        uint32_t pixel;
        std::memcpy(&pixel, source + i, 4);
        pixel = swap_red_blue(pixel);
        std::memcpy(destination + i, &pixel, 4);
    }
}

void* expand_rgb_to_rgba_f32(const void* source, void* destination, int32_t count) {
    static constexpr uint32_t ONE = 0x3f800000;  // 1.0f
    const auto* from = static_cast<const uint8_t*>(source);
    auto* to = static_cast<uint8_t*>(destination);
    for (int32_t i = 0; i < count; ++i, from += 12, to += 16) {
        std::memcpy(to, from, 12);
        std::memcpy(to + 12, &ONE, 4);
    }
    return destination;
}
