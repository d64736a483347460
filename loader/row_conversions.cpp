#include "loader/row_conversions.h"

#include <bit>
#include <cstring>

#include "loader/channel_conversions.h"

namespace {

// Where one host channel comes from in a file pixel: `bits` bits at `shift`
// within the little-endian word that starts at byte `offset`, read as an
// unsigned fraction, a half, a float's bits, or not at all (+0.0).
enum class Encoding : uint8_t { unorm, half, float32, zero };

struct Channel {
    uint8_t offset;
    uint8_t shift;
    uint8_t bits;
    Encoding encoding;
};

constexpr Channel field(uint8_t shift, uint8_t bits) { return {0, shift, bits, Encoding::unorm}; }
constexpr Channel word16(uint8_t offset) { return {offset, 0, 16, Encoding::unorm}; }
constexpr Channel half16(uint8_t offset) { return {offset, 0, 16, Encoding::half}; }
constexpr Channel float32(uint8_t offset) { return {offset, 0, 32, Encoding::float32}; }
constexpr Channel ZERO{0, 0, 0, Encoding::zero};  // a channel the file lacks: +0.0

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

// Converters over a whole row: one pass, each pixel read once from the file
// row and written once into the host row.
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
    if constexpr (C.encoding == Encoding::zero) return 0.0f;
    else if constexpr (C.encoding == Encoding::half) return half_to_float(uint16_t(load_channel<C>(pixel)));
    else if constexpr (C.encoding == Encoding::float32) return std::bit_cast<float>(load_channel<C>(pixel));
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

// The commonest layout gets its own loop: swapping red and blue inside a
// 32-bit word vectorises well even on baseline x86-64. Done in place, the
// host row is the cache lines just read rather than a second row to fill
// (measured 10-15% faster for large images).
struct SwapRedBlue {
    static constexpr bool in_place = true;
    static constexpr uint32_t pixel_bytes = 4;
    static constexpr uint32_t host_bytes = 4;
    // The reader passes one row as both arguments. Working through `row` alone
    // spares the loop the overlap check that sends equal pointers down the
    // compiler's scalar fallback.
    static void convert(const uint8_t*, uint8_t* row, uint32_t width) {
        for (uint32_t x = 0; x < width; ++x, row += 4) {
            uint32_t v;
            std::memcpy(&v, row, 4);
            v = swap_red_blue(v);
            std::memcpy(row, &v, 4);
        }
    }
};

// The file row is the host row.
template <uint32_t PixelBytes>
struct PassThrough {
    static constexpr bool in_place = true;
    static constexpr uint32_t pixel_bytes = PixelBytes;
    static constexpr uint32_t host_bytes = PixelBytes;
    static constexpr RowConverter convert = nullptr;
};

struct LayoutConversion {
    PixelLayout layout;
    RowConversion conversion;
    uint32_t pixel_bytes;
    uint32_t host_bytes;
};

template <typename Converter>
constexpr LayoutConversion row(PixelLayout layout, ImageKind kind) {
    static_assert(!Converter::in_place || Converter::pixel_bytes == Converter::host_bytes);
    return {layout, {kind, Converter::convert, Converter::in_place}, Converter::pixel_bytes, Converter::host_bytes};
}

using P = PixelLayout;

// The 10:10:10:2 layouts take red and blue from the ends of the word opposite
// to where their masks put them, as the files in circulation are written.
constexpr LayoutConversion CONVERSIONS[] = {
    row<SwapRedBlue>(P::A8R8G8B8, KIND_RGBA8),                                                        // read_a8r8g8b8_image
    row<ToBytes<4, field(16, 8), field(8, 8), field(0, 8)>>(P::X8R8G8B8, KIND_RGB8),                  // read_x8r8g8b8_image
    row<PassThrough<4>>(P::A8B8G8R8, KIND_RGBA8),                                                     // read_a8b8g8r8_image
    row<ToBytes<4, field(0, 8), field(8, 8), field(16, 8)>>(P::X8B8G8R8, KIND_RGB8),                  // read_x8b8g8r8_image
    row<ToFloats<4, word16(0), word16(2), ZERO>>(P::G16R16, KIND_RGB_F32),                            // read_g16r16_image
    row<ToFloats<4, field(20, 10), field(10, 10), field(0, 10), field(30, 2)>>(P::A2B10G10R10,
                                                                               KIND_RGBA_F32),        // read_a2b10g10r10_image
    row<ToFloats<4, field(0, 10), field(10, 10), field(20, 10), field(30, 2)>>(P::A2R10G10B10,
                                                                               KIND_RGBA_F32),        // read_a2r10g10b10_image
    row<ToBytes<3, field(16, 8), field(8, 8), field(0, 8)>>(P::R8G8B8, KIND_RGB8),                    // read_r8g8b8_image
    row<PassThrough<3>>(P::B8G8R8, KIND_RGB8),                                                        // read_b8g8r8_image
    row<ToBytes<2, field(11, 5), field(5, 6), field(0, 5)>>(P::R5G6B5, KIND_RGB8),                    // read_r5g6b5_image
    row<ToBytes<2, field(10, 5), field(5, 5), field(0, 5), field(15, 1)>>(P::A1R5G5B5, KIND_RGBA8),   // read_a1r5g5b5_image
    row<ToBytes<2, field(10, 5), field(5, 5), field(0, 5)>>(P::X1R5G5B5, KIND_RGB8),                  // read_x1r5g5b5_image
    row<ToBytes<2, field(8, 4), field(4, 4), field(0, 4), field(12, 4)>>(P::A4R4G4B4, KIND_RGBA8),    // read_a4r4g4b4_image
    row<ToBytes<2, field(8, 4), field(4, 4), field(0, 4)>>(P::X4R4G4B4, KIND_RGB8),                   // read_x4r4g4b4_image
    row<ToBytes<2, field(0, 8), field(0, 8), field(0, 8), field(8, 8)>>(P::A8L8, KIND_RGBA8),         // read_a8l8_image
    row<ToFloats<2, word16(0)>>(P::L16, KIND_MONO_F32),                                               // read_l16_image
    row<ToBytes<2, field(5, 3), field(2, 3), field(0, 2), field(8, 8)>>(P::A8R3G3B2, KIND_RGBA8),     // read_a8r3g3b2_image
    row<PassThrough<1>>(P::A8, KIND_MONO8),                                                           // read_mono8_image
    row<PassThrough<1>>(P::L8, KIND_MONO8),                                                           // read_mono8_image
    row<ToBytes<1, field(5, 3), field(2, 3), field(0, 2)>>(P::R3G3B2, KIND_RGB8),                     // read_r3g3b2_image
    row<ToBytes<1, field(0, 4), field(0, 4), field(0, 4), field(4, 4)>>(P::A4L4, KIND_RGBA8),         // read_a4l4_image
    row<ToFloats<8, word16(0), word16(2), word16(4), word16(6)>>(P::A16B16G16R16, KIND_RGBA_F32),     // read_a16b16g16r16_image
    row<ToFloats<2, half16(0)>>(P::R16F, KIND_MONO_F32),                                              // read_r16f_image
    row<ToFloats<4, half16(0), half16(2), ZERO>>(P::G16R16F, KIND_RGB_F32),                           // read_g16r16f_image
    row<ToFloats<8, half16(0), half16(2), half16(4), half16(6)>>(P::A16B16G16R16F, KIND_RGBA_F32),    // read_a16b16g16r16f_image
    row<PassThrough<4>>(P::R32F, KIND_MONO_F32),                                                      // read_r32f_image
    row<ToFloats<8, float32(0), float32(4), ZERO>>(P::G32R32F, KIND_RGB_F32),                         // read_g32r32f_image
    row<PassThrough<16>>(P::A32B32G32R32F, KIND_RGBA_F32),                                            // read_a32b32g32r32f_image
};

// Every row agrees with the layout table on file bytes and with its kind on host bytes.
static_assert([] {
    for (const LayoutConversion& r : CONVERSIONS)
        if (r.pixel_bytes != pixel_layout_info(r.layout).file_bytes ||
            r.host_bytes != kind_bytes_per_pixel[r.conversion.kind])
            return false;
    return true;
}());

}  // namespace

const RowConversion* row_conversion(PixelLayout layout) {
    for (const LayoutConversion& r : CONVERSIONS)
        if (r.layout == layout) return &r.conversion;
    return nullptr;
}
