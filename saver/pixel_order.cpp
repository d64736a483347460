#include "saver/pixel_order.h"

#include "dds/pixel_layout.h"

#include <cstring>

namespace {

uint32_t load32(const uint8_t* p) {
    uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

uint64_t load64(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

void store32(uint8_t* p, uint32_t word) { std::memcpy(p, &word, 4); }
void store64(uint8_t* p, uint64_t word) { std::memcpy(p, &word, 8); }

// R, G, B to B, G, R moves every byte 3k two places up and every byte 3k + 2
// two places down. Eight pixels are three 64-bit words; each output word is
// its kept G bytes, its bytes shifted by 16 bits either way, and the one byte
// that crosses from a neighbouring word. A byte loop runs about three times slower.
void swap_red_blue_8_pixels(const uint8_t* source, uint8_t* destination) {
    const uint64_t a = load64(source), b = load64(source + 8), c = load64(source + 16);
    store64(destination, (a & 0xff0000ff0000ff00u) | (a >> 16 & 0x00000000ff0000ffu) |
                             (a << 16 & 0x0000ff0000ff0000u) | (b << 48 & 0x00ff000000000000u));
    store64(destination + 8, (b & 0x0000ff0000ff0000u) | (a >> 48 & 0x00000000000000ffu) |
                                 (b >> 16 & 0x000000ff0000ff00u) | (b << 16 & 0x00ff0000ff000000u) |
                                 (c << 48 & 0xff00000000000000u));
    store64(destination + 16, (c & 0x00ff0000ff0000ffu) | (b >> 48 & 0x000000000000ff00u) |
                                  (c >> 16 & 0x0000ff0000ff0000u) | (c << 16 & 0xff0000ff00000000u));
}

}  // namespace

void reorder_rgb8_as_bgr8(const uint8_t* source, uint8_t* destination, uint32_t width) {
    const size_t bytes = size_t(width) * 3;
    size_t i = 0;
    for (; i + 24 <= bytes; i += 24) swap_red_blue_8_pixels(source + i, destination + i);
    for (; i < bytes; i += 3) {
        destination[i] = source[i + 2];
        destination[i + 1] = source[i + 1];
        destination[i + 2] = source[i];
    }
}

void reorder_rgba8_as_bgra8(const uint8_t* source, uint8_t* destination, uint32_t width) {
    const size_t bytes = size_t(width) * 4;
    for (size_t i = 0; i < bytes; i += 4) {
        const uint32_t pixel = load32(source + i);
        store32(destination + i, swap_red_blue(pixel));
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
