#include <cstring>

#include "loader/loader.h"
#include "loader/row_loop.h"
#include "platform/decimal_text.h"

namespace {

constexpr uint32_t PALETTE_ENTRIES = 256;
constexpr uint32_t PALETTE_BYTES = PALETTE_ENTRIES * 4;
constexpr uint8_t OPAQUE = 255;

// Entry i is bytes 4i..4i+3, R, G, B, A, as in the file and as the host gets
// them. Every load reads into its own palette, so loads on several threads
// never see each other's entries.
struct PaletteBuffer {
    uint8_t bytes[PALETTE_BYTES];

    const uint8_t* entry(uint32_t index) const { return bytes + 4 * index; }
};

// The palette behind the header: dwPitchOrLinearSize bytes, at most 256
// entries. Whatever the file does not supply is black and opaque.
bool read_palette(LoadContext& load, PaletteBuffer& palette) {
    const uint32_t length = load.header.dwPitchOrLinearSize;
    if (length > PALETTE_BYTES) {
        load.job.status = STATUS_FAILED;
        return false;
    }
    for (uint32_t i = 0; i < PALETTE_ENTRIES; ++i) {
        const uint8_t black[4] = {0, 0, 0, OPAQUE};
        std::memcpy(palette.bytes + 4 * i, black, 4);
    }
    // A palette cut short is a broken file, not a short image.
    if (load.file.read(palette.bytes, length) != length) {
        load.job.status = STATUS_FAILED;
        return false;
    }
    return true;
}

// Every entry counts, used or not: one translucent entry makes the image RGBA.
bool carries_alpha(const PaletteBuffer& palette) {
    for (uint32_t i = 0; i < PALETTE_ENTRIES; ++i)
        if (palette.entry(i)[3] != OPAQUE) return true;
    return false;
}

// The palette size in the form the load's command asked for: decimal text for
// CMD_RUN_TEXT, an integer otherwise.
void send_palette_size(SinkSession& session, uint32_t count, int32_t attribute_text_mode) {
    if (attribute_text_mode == 1) {
        char text[256];
        format_decimal(int32_t(count), text);
        session.set_attribute(ATTR_PALETTE_SIZE, reinterpret_cast<uintptr_t>(text));
    } else {
        session.set_attribute(ATTR_PALETTE_SIZE, uintptr_t(count));
    }
}

void send_palette(LoadContext& load, SinkSession& session, const PaletteBuffer& palette) {
    send_palette_size(session, PALETTE_ENTRIES, load.attribute_text_mode);
    for (uint32_t i = 0; i < PALETTE_ENTRIES; ++i) session.set_palette_entry(i, palette.entry(i));
}

}  // namespace

bool read_palette_image(LoadContext& load, const LayoutReader& layout) {
    PaletteBuffer palette;
    if (!read_palette(load, palette)) return false;
    const PaletteOutput output = carries_alpha(palette) ? layout.translucent_palette : layout.opaque_palette;
    const PaletteRowConverter convert = output.convert;
    if (convert == nullptr) {
        return read_row_by_row(
            load, layout.file_bytes, RowOutput{output.kind, false, 0, true}, [](const uint8_t*, uint8_t*, uint32_t) {},
            [&load, &palette](SinkSession& session) { send_palette(load, session, palette); });
    }
    // The host row right behind the file row: a gap, as the uncompressed
    // readers keep, made 1024-pixel rows measurably slower here. Rows the
    // read-ahead holds convert from there.
    return read_row_by_row(
        load, layout.file_bytes, RowOutput{output.kind, true, 0, true},
        [convert, &palette](const uint8_t* file_row, uint8_t* host_row, uint32_t width) {
            convert(file_row, host_row, width, palette.bytes);
        },
        [](SinkSession&) {});
}
