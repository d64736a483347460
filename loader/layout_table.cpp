#include "loader/layout_table.h"

#include "loader/palette_conversions.h"

namespace {

using namespace row_conversions;
using P = PixelLayout;

// A row-by-row layout: its converter must fit the file layout (file bytes) and
// the host kind (host bytes) it connects. The three row makers list every
// field of a LayoutReader in field order, laid out by hand.
// clang-format off
template <PixelLayout Layout, ImageKind Kind, typename Converter>
constexpr LayoutReader rows() {
    static_assert(Converter::pixel_bytes == pixel_layout_info(Layout).file_bytes);
    static_assert(Converter::host_bytes == kind_bytes_per_pixel[Kind]);
    static_assert(!Converter::in_place || Converter::pixel_bytes == Converter::host_bytes);
    return {Layout, pixel_layout_info(Layout).file_bytes, LayoutShape::rows, Kind, Converter::convert, Converter::in_place, kernel_slot<Converter>(),
            {}, {}, {}};
}

constexpr LayoutReader blocks(PixelLayout layout, DxtVariant variant) {
    return {layout, pixel_layout_info(layout).file_bytes, LayoutShape::blocks, KIND_RGBA8, nullptr, false, nullptr, variant, {}, {}};
}

constexpr LayoutReader palette(PixelLayout layout, PaletteOutput opaque, PaletteOutput translucent) {
    return {layout, pixel_layout_info(layout).file_bytes, LayoutShape::palette, opaque.kind, nullptr, false, nullptr, {}, opaque, translucent};
}
// clang-format on

constexpr PaletteOutput INDEXED{KIND_INDEXED8, nullptr};
constexpr PaletteOutput P8_RGBA{KIND_RGBA8, p8_to_rgba8};
// Serves A8P8 for opaque and translucent palettes alike, because its alpha comes from the pixel's
// second byte and not from the palette entry.
constexpr PaletteOutput A8P8_RGBA{KIND_RGBA8, a8p8_to_rgba8};

// The 10:10:10:2 layouts take red and blue from the ends of the word opposite
// to where their masks put them, as the files in circulation are written.
// clang-format off
constexpr LayoutReader LAYOUT_READERS[PIXEL_LAYOUT_COUNT] = {
    rows<P::A8R8G8B8, KIND_RGBA8, Accelerated<SwapRedBlue32, &KernelTable::a8r8g8b8>>(),
    rows<P::X8R8G8B8, KIND_RGB8,
         Accelerated<ToBytes<4, field(16, 8), field(8, 8), field(0, 8)>, &KernelTable::x8r8g8b8>>(),
    rows<P::A8B8G8R8, KIND_RGBA8, PassThrough<4>>(),
    rows<P::X8B8G8R8, KIND_RGB8,
         Accelerated<ToBytes<4, field(0, 8), field(8, 8), field(16, 8)>, &KernelTable::x8b8g8r8>>(),
    rows<P::G16R16, KIND_RGB_F32, Accelerated<ToFloats<4, word16(0), word16(2), ZERO>, &KernelTable::g16r16>>(),
    rows<P::A2B10G10R10, KIND_RGBA_F32,
         Accelerated<ToFloats<4, field(20, 10), field(10, 10), field(0, 10), field(30, 2)>,
                     &KernelTable::a2b10g10r10>>(),
    rows<P::A2R10G10B10, KIND_RGBA_F32,
         Accelerated<ToFloats<4, field(0, 10), field(10, 10), field(20, 10), field(30, 2)>,
                     &KernelTable::a2r10g10b10>>(),
    rows<P::R8G8B8, KIND_RGB8, Accelerated<SwapRedBlue24, &KernelTable::r8g8b8>>(),
    rows<P::B8G8R8, KIND_RGB8, PassThrough<3>>(),
    rows<P::R5G6B5, KIND_RGB8, Accelerated<ToBytes<2, field(11, 5), field(5, 6), field(0, 5)>, &KernelTable::r5g6b5>>(),
    rows<P::A1R5G5B5, KIND_RGBA8,
         Accelerated<ToBytes<2, field(10, 5), field(5, 5), field(0, 5), field(15, 1)>, &KernelTable::a1r5g5b5>>(),
    rows<P::X1R5G5B5, KIND_RGB8,
         Accelerated<ToBytes<2, field(10, 5), field(5, 5), field(0, 5)>, &KernelTable::x1r5g5b5>>(),
    rows<P::A4R4G4B4, KIND_RGBA8,
         Accelerated<ToBytes<2, field(8, 4), field(4, 4), field(0, 4), field(12, 4)>, &KernelTable::a4r4g4b4>>(),
    rows<P::X4R4G4B4, KIND_RGB8,
         Accelerated<ToBytes<2, field(8, 4), field(4, 4), field(0, 4)>, &KernelTable::x4r4g4b4>>(),
    rows<P::A8L8, KIND_RGBA8,
         Accelerated<ToBytes<2, field(0, 8), field(0, 8), field(0, 8), field(8, 8)>, &KernelTable::a8l8>>(),
    rows<P::L16, KIND_MONO_F32, Accelerated<ToFloats<2, word16(0)>, &KernelTable::l16>>(),
    rows<P::A8R3G3B2, KIND_RGBA8,
         Accelerated<ToBytes<2, field(5, 3), field(2, 3), field(0, 2), field(8, 8)>, &KernelTable::a8r3g3b2>>(),
    palette(P::A8P8, A8P8_RGBA, A8P8_RGBA),
    rows<P::A8, KIND_MONO8, PassThrough<1>>(),
    palette(P::P8, INDEXED, P8_RGBA),
    rows<P::L8, KIND_MONO8, PassThrough<1>>(),
    rows<P::R3G3B2, KIND_RGB8, Accelerated<ToBytes<1, field(5, 3), field(2, 3), field(0, 2)>, &KernelTable::r3g3b2>>(),
    rows<P::A4L4, KIND_RGBA8,
         Accelerated<ToBytes<1, field(0, 4), field(0, 4), field(0, 4), field(4, 4)>, &KernelTable::a4l4>>(),
    rows<P::A16B16G16R16, KIND_RGBA_F32,
         Accelerated<ToFloats<8, word16(0), word16(2), word16(4), word16(6)>, &KernelTable::a16b16g16r16>>(),
    rows<P::R16F, KIND_MONO_F32, Accelerated<ToFloats<2, half16(0)>, &KernelTable::r16f>>(),
    rows<P::G16R16F, KIND_RGB_F32, Accelerated<ToFloats<4, half16(0), half16(2), ZERO>, &KernelTable::g16r16f>>(),
    rows<P::A16B16G16R16F, KIND_RGBA_F32,
         Accelerated<ToFloats<8, half16(0), half16(2), half16(4), half16(6)>, &KernelTable::a16b16g16r16f>>(),
    rows<P::R32F, KIND_MONO_F32, PassThrough<4>>(),
    rows<P::G32R32F, KIND_RGB_F32, ToFloats<8, float32(0), float32(4), ZERO>>(),
    rows<P::A32B32G32R32F, KIND_RGBA_F32, PassThrough<16>>(),
    blocks(P::DXT1, DXT1_BLOCKS),
    blocks(P::DXT2, DXT3_BLOCKS),
    blocks(P::DXT3, DXT3_BLOCKS),
    blocks(P::DXT4, DXT5_BLOCKS),
    blocks(P::DXT5, DXT5_BLOCKS),
};
// clang-format on

// Exactly one row per layout, in PixelLayout order: a surplus row does not
// compile, and a missing one is named.
static_assert(LayoutRowInPlace<first_layout_out_of_place(LAYOUT_READERS)>::value);

static_assert(
    [] {
        for (const LayoutReader& row : LAYOUT_READERS)
            if (row.shape == LayoutShape::blocks && row.blocks.block_bytes != row.file_bytes) return false;
        return true;
    }(),
    "a block decoder steps by its layout's block size");

// Every field of the kernel tables is the kernel of some layout: one that no
// layout names would be built, and tested, for nothing.
static_assert(
    [] {
        constexpr size_t FIELDS = sizeof(KernelTable) / sizeof(RowKernel);
        static_assert(sizeof(BlockRowDecoder) == sizeof(RowKernel));
        KernelSlot<RowKernel> rows[FIELDS] = {};
        KernelSlot<BlockRowDecoder> blocks[FIELDS] = {};
        size_t row_count = 0, block_count = 0;
        const auto add = [](auto& slots, size_t& count, auto slot) {
            for (size_t i = 0; i < count; ++i)
                if (slots[i] == slot) return;
            slots[count++] = slot;
        };
        for (const LayoutReader& row : LAYOUT_READERS) {
            if (row.kernel != nullptr) add(rows, row_count, row.kernel);
            if (row.shape == LayoutShape::blocks) add(blocks, block_count, row.blocks.decoder);
        }
        return row_count + block_count == FIELDS;
    }(),
    "every KernelTable field is the kernel of a layout");

// An opaque palette may go to the host as indices, behind the palette itself;
// a translucent one only as converted pixels.
static_assert(
    [] {
        for (const LayoutReader& row : LAYOUT_READERS)
            if (row.shape == LayoutShape::palette &&
                (row.translucent_palette.kind != KIND_RGBA8 ||
                 (row.opaque_palette.kind != KIND_RGBA8 && row.opaque_palette.kind != KIND_INDEXED8)))
                return false;
        return true;
    }(),
    "palette rows go to the host as RGBA8 pixels or as indices");

}  // namespace

// The index is not range-checked, so the argument must be a real layout below PIXEL_LAYOUT_COUNT.
// The reference is to static storage and stays valid for the whole run.
const LayoutReader& layout_reader(PixelLayout layout) { return LAYOUT_READERS[static_cast<int>(layout)]; }
