#include <cstring>

#include "loader/load_limits.h"
#include "loader/loader.h"
#include "loader/sink_session.h"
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

void p8_to_rgba8(const uint8_t* file_row, uint8_t* host_row, uint32_t width, const PaletteBuffer& palette) {
    for (uint32_t x = 0; x < width; ++x) std::memcpy(host_row + 4 * size_t(x), palette.entry(file_row[x]), 4);
}

// Colour from the palette, alpha from the pixel; the entry's own alpha is unused.
void a8p8_to_rgba8(const uint8_t* file_row, uint8_t* host_row, uint32_t width, const PaletteBuffer& palette) {
    for (uint32_t x = 0; x < width; ++x) {
        uint8_t* pixel = host_row + 4 * size_t(x);
        std::memcpy(pixel, palette.entry(file_row[2 * size_t(x)]), 3);
        pixel[3] = file_row[2 * size_t(x) + 1];
    }
}

// One way of turning palette pixels into host rows.
struct PaletteOutput {
    ImageKind kind;
    uint32_t file_bytes;  // per pixel
    // Null: the file row goes to the host as it is, with the palette sent first.
    void (*convert)(const uint8_t* file_row, uint8_t* host_row, uint32_t width, const PaletteBuffer& palette);
};

constexpr PaletteOutput P8_INDEXED{KIND_INDEXED8, 1, nullptr};
constexpr PaletteOutput P8_RGBA{KIND_RGBA8, 1, p8_to_rgba8};
constexpr PaletteOutput A8P8_RGBA{KIND_RGBA8, 2, a8p8_to_rgba8};

// The palette size in the form the load's command asked for: decimal text for
// CMD_RUN_TEXT, an integer otherwise.
void send_palette_size(ImageSink& sink, uint32_t count, int32_t attribute_text_mode) {
    if (attribute_text_mode == 1) {
        char text[256];
        format_decimal(int32_t(count), text);
        sink.set_attribute(sink.user_data, ATTR_PALETTE_SIZE, reinterpret_cast<uintptr_t>(text), 0.0);
    } else {
        sink.set_attribute(sink.user_data, ATTR_PALETTE_SIZE, uintptr_t(count), 0.0);
    }
}

void send_palette(LoadContext& load, ImageSink& sink, const PaletteBuffer& palette) {
    send_palette_size(sink, PALETTE_ENTRIES, load.attribute_text_mode);
    for (uint32_t i = 0; i < PALETTE_ENTRIES; ++i) sink.set_palette_entry(sink.user_data, i, palette.entry(i));
}

bool deliver_rows(LoadContext& load, const PaletteBuffer& palette, const PaletteOutput& output) {
    const uint32_t width = load.header.dwWidth;
    const uint32_t height = load.header.dwHeight;
    const uint32_t host_bytes = output.convert ? kind_bytes_per_pixel[output.kind] : 0;

    size_t host_offset = 0;
    AlignedBuffer buffer =
        allocate_load_buffer(load.job, width, height, width, output.file_bytes, host_bytes, host_offset);
    if (!buffer) return false;
    SinkSession session(load.job);
    if (!session.begin(output.kind, width, height)) return false;
    if (output.convert == nullptr) send_palette(load, session.sink(), palette);

    const size_t file_row_bytes = size_t(width) * output.file_bytes;
    load.file.expect(uint64_t(height) * file_row_bytes);  // the top-level surface, nothing behind it
    uint8_t* const file_row = buffer.data();
    uint8_t* const host_row = output.convert ? buffer.data() + host_offset : file_row;
    for (uint32_t row = 0; row < height; ++row) {
        if (load.file.read(file_row, file_row_bytes) != file_row_bytes) {
            session.read_failed();
            break;
        }
        if (output.convert) output.convert(file_row, host_row, width, palette);
        if (!session.put_row(row, host_row)) break;
    }
    buffer.reset();
    return session.end();
}

}  // namespace

bool read_p8_image(LoadContext& load, const PixelLayoutInfo&) {
    PaletteBuffer palette_buffer;
    if (!read_palette(load, palette_buffer)) return false;
    return deliver_rows(load, palette_buffer, carries_alpha(palette_buffer) ? P8_RGBA : P8_INDEXED);
}

bool read_a8p8_image(LoadContext& load, const PixelLayoutInfo&) {
    PaletteBuffer palette_buffer;
    if (!read_palette(load, palette_buffer)) return false;
    return deliver_rows(load, palette_buffer, A8P8_RGBA);
}
