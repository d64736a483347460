// How file rows of the uncompressed layouts become host rows: the converter
// signature, and the small templates the layout table builds its converters
// from. Each converter makes one pass over a whole row, reading each pixel
// once from the file row and writing it once into the host row.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "loader/channel_conversions.h"
#include "loader/cpu_features.h"
#include "loader/kernel_tables.h"
#include "pixels/pixel_ops.h"

using RowConverter = void (*)(const uint8_t* file_row, uint8_t* host_row, uint32_t width);

namespace row_conversions {

// Where one host channel comes from in a file pixel: `bits` bits at `shift`
// within the little-endian word that starts at byte `offset`, read as an
// unsigned fraction, a half, a float's bits, or not at all (+0.0).
enum class ChannelEncoding : uint8_t { unorm, half, float32, zero };

struct Channel {
    uint8_t offset;
    uint8_t shift;
    uint8_t bits;
    ChannelEncoding encoding;
};

constexpr Channel field(uint8_t shift, uint8_t bits) { return {0, shift, bits, ChannelEncoding::unorm}; }
constexpr Channel word16(uint8_t offset) { return {offset, 0, 16, ChannelEncoding::unorm}; }
constexpr Channel half16(uint8_t offset) { return {offset, 0, 16, ChannelEncoding::half}; }
constexpr Channel float32(uint8_t offset) { return {offset, 0, 32, ChannelEncoding::float32}; }
constexpr Channel ZERO{0, 0, 0, ChannelEncoding::zero};  // a channel the file lacks: +0.0

// Assembles the little-endian word of the bytes that hold the channel, and
// no byte past the pixel.
template <Channel C>
inline uint32_t load_channel(const uint8_t* pixel) {
    constexpr unsigned first = C.shift / 8u, last = (C.shift + C.bits - 1u) / 8u;
    uint32_t word = 0;
    for (unsigned i = first; i <= last; ++i) word |= uint32_t(pixel[C.offset + i]) << (8u * i);
    if constexpr (C.bits == 32) return word;
    else return (word >> C.shift) & ((1u << C.bits) - 1u);
}

// A pixel's channels are all read before any is written, so a layout whose
// host pixel is as wide as its file pixel converts in place.
template <uint32_t PixelBytes, Channel... Channels>
struct ToBytes {
    static constexpr uint32_t pixel_bytes = PixelBytes;
    static constexpr uint32_t host_bytes = sizeof...(Channels);
    static constexpr bool in_place = pixel_bytes == host_bytes;
    static void convert(const uint8_t* in, uint8_t* out, uint32_t width) {
        for (uint32_t x = 0; x < width; ++x, in += PixelBytes, out += host_bytes) {
            const uint8_t pixel[] = {expand_to_byte<Channels.bits>(load_channel<Channels>(in))...};
            for (uint32_t c = 0; c < host_bytes; ++c) out[c] = pixel[c];
        }
    }
};

template <Channel C>
inline float channel_to_float(const uint8_t* pixel) {
    if constexpr (C.encoding == ChannelEncoding::zero) return 0.0f;
    else if constexpr (C.encoding == ChannelEncoding::half) return half_to_float(uint16_t(load_channel<C>(pixel)));
    else if constexpr (C.encoding == ChannelEncoding::float32) return std::bit_cast<float>(load_channel<C>(pixel));
    else return unorm_to_float<C.bits>(load_channel<C>(pixel));
}

inline void store_float(uint8_t* to, float value) { std::memcpy(to, &value, 4); }

template <uint32_t PixelBytes, Channel... Channels>
struct ToFloats {
    static constexpr bool in_place = false;
    static constexpr uint32_t pixel_bytes = PixelBytes;
    static constexpr uint32_t host_bytes = 4 * sizeof...(Channels);
    static void convert(const uint8_t* in, uint8_t* out, uint32_t width) {
        for (uint32_t x = 0; x < width; ++x, in += PixelBytes, out += host_bytes) {
            uint8_t* channel = out;
            ((store_float(channel, channel_to_float<Channels>(in)), channel += 4), ...);
        }
    }
};

// 4-byte pixels B, G, R, A as R, G, B, A, each read before it is written, so
// the host row may be the file row itself.
struct SwapRedBlue32 {
    static constexpr bool in_place = true;
    static constexpr uint32_t pixel_bytes = 4;
    static constexpr uint32_t host_bytes = 4;
    static void convert(const uint8_t* file_row, uint8_t* host_row, uint32_t width) {
        swap_red_blue_rgba_row(file_row, host_row, width);
    }
};

// 3-byte pixels B, G, R as R, G, B, with the saver's word-wise exchange.
struct SwapRedBlue24 {
    static constexpr bool in_place = true;
    static constexpr uint32_t pixel_bytes = 3;
    static constexpr uint32_t host_bytes = 3;
    static void convert(const uint8_t* file_row, uint8_t* host_row, uint32_t width) {
        swap_red_blue_rgb_row(file_row, host_row, width);
    }
};

// A scalar converter with a vector kernel in front: the kernel of this
// process's level converts as much of the row as its vectors cover, the
// scalar converter the rest, so any width works and the bytes are the
// scalar converter's.
template <typename Scalar, KernelSlot<RowKernel> Kernel>
struct Accelerated {
    static constexpr bool in_place = Scalar::in_place;
    static constexpr uint32_t pixel_bytes = Scalar::pixel_bytes;
    static constexpr uint32_t host_bytes = Scalar::host_bytes;
    static constexpr KernelSlot<RowKernel> kernel = Kernel;
    static void convert(const uint8_t* in, uint8_t* out, uint32_t width) {
        const uint32_t done = kernel_for(simd_level(), Kernel)(in, out, width);
        Scalar::convert(in + size_t(done) * pixel_bytes, out + size_t(done) * host_bytes, width - done);
    }
};

// The kernel slot a converter has in front of it, or null.
template <typename Converter>
constexpr KernelSlot<RowKernel> kernel_slot() {
    if constexpr (requires { Converter::kernel; }) return Converter::kernel;
    else return nullptr;
}

// The file row is the host row.
template <uint32_t PixelBytes>
struct PassThrough {
    static constexpr bool in_place = true;
    static constexpr uint32_t pixel_bytes = PixelBytes;
    static constexpr uint32_t host_bytes = PixelBytes;
    static constexpr RowConverter convert = nullptr;
};

}  // namespace row_conversions
