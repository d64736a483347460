// The one record through which an image crosses the host boundary, and the
// seven pixel layouts a host image can have. Both directions use it: the host
// lends one to the loader, the saver lends one to the host.
#pragma once

#include <cstddef>
#include <cstdint>

enum ImageKind : int32_t {
    KIND_RGB8 = 0,       // R, G, B bytes
    KIND_MONO8 = 1,      // one byte
    KIND_INDEXED8 = 2,   // index into a 256-entry palette
    KIND_MONO_F32 = 3,   // one float
    KIND_RGB_F32 = 4,    // R, G, B floats
    KIND_RGBA8 = 5,      // R, G, B, A bytes
    KIND_RGBA_F32 = 6,   // R, G, B, A floats
};

inline constexpr int32_t IMAGE_KIND_COUNT = 7;

// Bytes of one host pixel, indexed by kind. Rows are width times this, unpadded.
inline constexpr uint32_t kind_bytes_per_pixel[IMAGE_KIND_COUNT] = {3, 1, 1, 4, 12, 4, 16};

inline constexpr bool is_image_kind(int32_t kind) { return kind >= 0 && kind < IMAGE_KIND_COUNT; }

// The only attribute in use: the number of palette entries (always 256).
inline constexpr int32_t ATTR_PALETTE_SIZE = 2;

// Every function receives the sink's user_data first.
//  finish:            ends the delivery; the argument is the deliverer's status so
//                     far, the result is the status to keep.
//  set_size:          width and height in pixels; result unused.
//  set_attribute:     integer form passes the value in `value` and 0.0 in `number`;
//                     text form passes a pointer to NUL-terminated decimal text
//                     (valid during the call only) in `value`.
//  put_row:           row index and a read-only pointer valid during the call;
//                     0 accepts, anything else refuses.
//  set_palette_entry: index 0..255 and a pointer to R, G, B (and A) bytes.
struct ImageSink {
    int32_t kind;
    uint32_t unused_4;
    void* user_data;
    int32_t (*finish)(void* user_data, int32_t status);
    void (*set_size)(void* user_data, uint32_t width, uint32_t height);
    void (*set_attribute)(void* user_data, int32_t id, uintptr_t value, double number);
    int32_t (*put_row)(void* user_data, int32_t row, const void* pixels);
    void (*set_palette_entry)(void* user_data, uint32_t index, const uint8_t* entry);
};

static_assert(sizeof(void*) == 8, "the host boundary is defined for 64-bit pointers");
static_assert(sizeof(ImageSink) == 56);
static_assert(offsetof(ImageSink, kind) == 0);
static_assert(offsetof(ImageSink, user_data) == 8);
static_assert(offsetof(ImageSink, finish) == 16);
static_assert(offsetof(ImageSink, set_size) == 24);
static_assert(offsetof(ImageSink, set_attribute) == 32);
static_assert(offsetof(ImageSink, put_row) == 40);
static_assert(offsetof(ImageSink, set_palette_entry) == 48);
