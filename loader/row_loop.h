// The row loop of every reader that takes the file row by row (uncompressed
// and palette layouts): one buffer, the sink, then for each row a read, a
// conversion and a delivery. A converting reader may take its file rows where
// the stream's read-ahead holds them, and then converts into the buffer.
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
    // The row may be taken where the stream's read-ahead holds it, rather
    // than after a copy into the buffer: a pass over the row the load does
    // not need. A separate host row is converted from there; otherwise the
    // row is converted in place there, or handed to the host as it is. Rows
    // the stream cannot show there are read as usual.
    bool from_stream = false;
};

// Where a host row converted from `source` starts within `region`: half a
// page from it in the address bits that 4 KiB aliasing compares. A load whose
// address matches an earlier store's in those bits waits for the store, and
// rows of whole pages from the stream's read-ahead would meet their host row
// that way on every row.
inline constexpr uint32_t HALF_PAGE_SLACK = 4096 - 64;

inline uint8_t* half_page_from(const uint8_t* source, uint8_t* region) {
    const uintptr_t ahead = (uintptr_t(source) + 2048 - uintptr_t(region)) & HALF_PAGE_SLACK;
    return region + ahead;
}

// convert_row(file_row, host_row, width) makes the host row;
// before_rows(session) runs once, after set_size and before the first row.
template <typename ConvertRow, typename BeforeRows>
bool read_row_by_row(LoadContext& load, uint32_t file_bytes, RowOutput output, ConvertRow convert_row,
                     BeforeRows before_rows) {
    const uint32_t width = load.header.dwWidth;
    const uint32_t height = load.header.dwHeight;
    const uint64_t file_row_bytes = uint64_t(width) * file_bytes;
    const uint64_t host_row_bytes = output.separate_host_row ? uint64_t(width) * kind_bytes_per_pixel[output.kind] : 0;

    const bool from_stream = output.from_stream && file_row_bytes <= FileStream::VIEW_BYTES;
    // Room to place a host row of its own half a page from each row the stream shows.
    const uint32_t slack = from_stream && output.separate_host_row ? HALF_PAGE_SLACK : 0;
    size_t host_offset = 0;
    AlignedBuffer buffer = allocate_load_buffer(load.job, width, height, file_row_bytes, host_row_bytes + slack,
                                                output.host_row_gap, host_offset);
    if (!buffer) return false;
    SinkSession session(load);
    if (!session.begin(output.kind, width, height)) return false;
    before_rows(session);

    load.file.expect(uint64_t(height) * file_row_bytes);  // the top-level surface, nothing behind it
    uint8_t* const file_row = buffer.data();
    uint8_t* const host_row = output.separate_host_row ? buffer.data() + host_offset : file_row;
    for (uint32_t row = 0; row < height; ++row) {
        uint8_t* delivered = host_row;
        if (uint8_t* shown = from_stream ? load.file.view(size_t(file_row_bytes)) : nullptr) {
            // A host row of its own sits half a page from the file row; one
            // that is the file row is converted, if at all, where it lies.
            delivered = output.separate_host_row ? half_page_from(shown, host_row) : shown;
            convert_row(shown, delivered, width);
        } else if (load.file.read(file_row, size_t(file_row_bytes)) == file_row_bytes) {
            convert_row(file_row, host_row, width);
        } else {
            session.read_failed();
            break;
        }
        if (!session.put_row(row, delivered)) break;
    }
    buffer.reset();
    return session.end();
}
