#include "loader/load_limits.h"
#include "loader/loader.h"
#include "loader/row_conversions.h"
#include "loader/sink_session.h"

namespace {

// The host row starts this far past the aligned end of the file row. Exactly
// a multiple of 4 KiB apart (as 4096 RGBA pixels would be), the converter's
// loads and stores alias in the processor's memory disambiguation, which
// made conversion measurably two to three times slower.
constexpr uint32_t HOST_ROW_GAP = 2048 + 64;

}  // namespace

bool read_uncompressed_image(LoadContext& load, const PixelLayoutInfo& layout) {
    const RowConversion* conversion = row_conversion(layout.layout);
    if (conversion == nullptr) {
        load.job.status = STATUS_UNSUPPORTED;
        return false;
    }
    const uint32_t width = load.header.dwWidth;
    const uint32_t height = load.header.dwHeight;
    // Pass-through and in-place readers hand the file row itself to the host.
    const bool separate_host_row = !conversion->in_place;
    const uint32_t host_bytes = separate_host_row ? kind_bytes_per_pixel[conversion->kind] : 0;

    size_t host_offset = 0;
    AlignedBuffer buffer = allocate_load_buffer(load.job, width, height, width, layout.file_bytes, host_bytes,
                                                      host_offset, separate_host_row ? HOST_ROW_GAP : 0);
    if (!buffer) return false;
    SinkSession session(load.job);
    if (!session.begin(conversion->kind, width, height)) return false;

    const size_t file_row_bytes = size_t(width) * layout.file_bytes;
    load.file.expect(uint64_t(height) * file_row_bytes);  // the top-level surface, nothing behind it
    uint8_t* const file_row = buffer.data();
    uint8_t* const host_row = separate_host_row ? buffer.data() + host_offset : file_row;
    for (uint32_t row = 0; row < height; ++row) {
        if (load.file.read(file_row, file_row_bytes) != file_row_bytes) {
            session.read_failed();
            break;
        }
        if (conversion->convert) conversion->convert(file_row, host_row, width);
        if (!session.put_row(row, host_row)) break;
    }
    buffer.reset();
    return session.end();
}
