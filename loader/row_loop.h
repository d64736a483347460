// The row loop of every reader that takes the file row by row (uncompressed
// and palette layouts): one buffer, the sink, then for each row a read, a
// conversion and a delivery.
#pragma once

#include <cstdint>

#include "loader/load_limits.h"
#include "loader/loader.h"
#include "loader/sink_session.h"

struct RowOutput {
    ImageKind kind;
    // The host gets a row of its own, converted from the file row; otherwise it
    // gets the file row itself, converted in place or not at all.
    bool separate_host_row;
    // Bytes between the aligned end of the file row and a separate host row.
    uint32_t host_row_gap;
};

// convert_row(file_row, host_row, width) makes the host row; before_rows(sink)
// runs once, after set_size and before the first row.
template <typename ConvertRow, typename BeforeRows>
bool read_row_by_row(LoadContext& load, PixelLayout layout, RowOutput output, ConvertRow convert_row,
                     BeforeRows before_rows) {
    const uint32_t width = load.header.dwWidth;
    const uint32_t height = load.header.dwHeight;
    const uint32_t file_bytes = pixel_layout_info(layout).file_bytes;
    const uint64_t file_row_bytes = uint64_t(width) * file_bytes;
    const uint64_t host_row_bytes = output.separate_host_row ? uint64_t(width) * kind_bytes_per_pixel[output.kind] : 0;

    size_t host_offset = 0;
    AlignedBuffer buffer =
        allocate_load_buffer(load.job, width, height, file_row_bytes, host_row_bytes, output.host_row_gap, host_offset);
    if (!buffer) return false;
    SinkSession session(load.job);
    if (!session.begin(output.kind, width, height)) return false;
    before_rows(session.sink());

    load.file.expect(uint64_t(height) * file_row_bytes);  // the top-level surface, nothing behind it
    uint8_t* const file_row = buffer.data();
    uint8_t* const host_row = output.separate_host_row ? buffer.data() + host_offset : file_row;
    for (uint32_t row = 0; row < height; ++row) {
        if (load.file.read(file_row, size_t(file_row_bytes)) != file_row_bytes) {
            session.read_failed();
            break;
        }
        convert_row(file_row, host_row, width);
        if (!session.put_row(row, host_row)) break;
    }
    buffer.reset();
    return session.end();
}
