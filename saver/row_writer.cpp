#include "saver/row_writer.h"

#include "saver/pixel_order.h"

#include <cstring>
#include <limits>

namespace {

DdsWriter& writer_of(void* user_data) { return *static_cast<DdsWriter*>(user_data); }

int32_t fail(DdsWriter& writer) {
    writer.status = STATUS_FAILED;
    return writer.status;
}

uint32_t data_start(const DdsWriter& writer) { return DDS_HEADER_SIZE + writer.header.dwPitchOrLinearSize; }

// Fits in 32 bits: writer_set_size refuses wider rows.
uint32_t row_size(const DdsWriter& writer) { return writer.header.dwWidth * writer.bytes_per_pixel; }

// A negative index would land in the header or before the file; the last
// positive one would leave no room to count the row after it.
bool is_placeable_row(int32_t row) { return row >= 0 && row < std::numeric_limits<int32_t>::max(); }

// The header, and the palette for the palette layout, written whole.
bool write_header(DdsWriter& writer) {
    writer.header_written = 1;
    if (!writer.file->write(&writer.header, DDS_HEADER_SIZE)) return false;
    if ((writer.header.ddspf.dwFlags & DDPF_PALETTEINDEXED8) != 0 &&
        !writer.file->write(writer.palette, DDS_PALETTE_SIZE))
        return false;
    return true;
}

// Moves the file to data row r; current_row follows only on success.
bool seek_to_row(DdsWriter& writer, int32_t r) {
    const int64_t offset = int64_t(r) * int64_t(row_size(writer));
    if (!writer.file->seek(uint64_t(int64_t(data_start(writer)) + offset))) return false;
    writer.current_row = r;
    return true;
}

// Each preparer returns the file row for the host's row: the host's own bytes
// for the kinds stored as they come, else the row converted into converted_row.
using RowPreparer = const uint8_t* (*)(DdsWriter& writer, const void* pixels);

const uint8_t* host_row_as_is(DdsWriter&, const void* pixels) { return static_cast<const uint8_t*>(pixels); }

const uint8_t* rgb8_as_bgr(DdsWriter& writer, const void* pixels) {
    reorder_rgb8_as_bgr8(static_cast<const uint8_t*>(pixels), writer.converted_row.data(), writer.header.dwWidth);
    return writer.converted_row.data();
}

const uint8_t* rgba8_as_bgra(DdsWriter& writer, const void* pixels) {
    reorder_rgba8_as_bgra8(static_cast<const uint8_t*>(pixels), writer.converted_row.data(), writer.header.dwWidth);
    return writer.converted_row.data();
}

const uint8_t* rgb_f32_with_alpha(DdsWriter& writer, const void* pixels) {
    return static_cast<const uint8_t*>(
        expand_rgb_to_rgba_f32(pixels, writer.converted_row.data(), int32_t(writer.header.dwWidth)));
}

// Brings the file position to `row`. A row beyond the end of the data is
// preceded by copies of itself, so the file never has a hole.
bool move_to_row(DdsWriter& writer, int32_t row, const uint8_t* data, uint32_t bytes) {
    if (row == writer.current_row) return true;
    if (row <= writer.rows_in_file) return seek_to_row(writer, row);
    if (writer.current_row != writer.rows_in_file && !seek_to_row(writer, writer.rows_in_file)) return false;
    for (; writer.current_row < row; ++writer.current_row) {
        if (!writer.file->write(data, bytes)) return false;
    }
    writer.rows_in_file = row;
    return true;
}

// Every put_row variant: only the preparation of the file row differs.
int32_t put_row(void* user_data, int32_t row, const void* pixels, RowPreparer prepare) {
    DdsWriter& writer = writer_of(user_data);
    if (writer.status != STATUS_OK) return writer.status;
    if (writer.header.dwWidth == 0 || !is_placeable_row(row)) return fail(writer);
    if (writer.header_written == 0 && !write_header(writer)) return fail(writer);

    const uint32_t bytes = row_size(writer);
    const uint8_t* data = prepare(writer, pixels);
    if (!move_to_row(writer, row, data, bytes)) return fail(writer);
    if (writer.rows_in_file == row) writer.rows_in_file = row + 1;
    ++writer.current_row;
    if (!writer.file->write(data, bytes)) return fail(writer);
    return writer.status;
}

}  // namespace

int32_t writer_finish(void* user_data, int32_t host_status) {
    DdsWriter& writer = writer_of(user_data);
    if (host_status != STATUS_OK) fail(writer);
    return writer.status;
}

void writer_set_size(void* user_data, uint32_t width, uint32_t height) {
    DdsWriter& writer = writer_of(user_data);
    if (writer.status != STATUS_OK) return;
    // The header on disk already describes the first size, and later rows
    // would be read and placed by the new one.
    if (writer.header_written != 0) {
        fail(writer);
        return;
    }
    writer.header.dwWidth = width;
    writer.header.dwHeight = height;
    writer.size_set = 1;
    writer.converted_row.reset();

    const uint64_t bytes = uint64_t(width) * writer.bytes_per_pixel;
    if (bytes > std::numeric_limits<uint32_t>::max()) {
        fail(writer);
        return;
    }
    if (width != 0 && writer.converts_rows != 0) {
        writer.converted_row = AlignedBuffer(size_t(bytes));
        if (!writer.converted_row) fail(writer);
    }
}

void writer_set_attribute(void*, int32_t, uintptr_t, double) {}

void writer_set_palette_entry(void* user_data, uint32_t index, const uint8_t* entry) {
    DdsWriter& writer = writer_of(user_data);
    // An index past the 256 entries names nothing the pixels could use.
    if (writer.status != STATUS_OK || index >= DDS_PALETTE_SIZE / 4) return;
    std::memcpy(writer.palette + size_t(index) * 4, entry, 3);
}

int32_t writer_put_row_rgb8(void* user_data, int32_t row, const void* pixels) {
    return put_row(user_data, row, pixels, rgb8_as_bgr);
}

int32_t writer_put_row_rgba8(void* user_data, int32_t row, const void* pixels) {
    return put_row(user_data, row, pixels, rgba8_as_bgra);
}

int32_t writer_put_row_rgb_f32(void* user_data, int32_t row, const void* pixels) {
    return put_row(user_data, row, pixels, rgb_f32_with_alpha);
}

int32_t writer_put_row_raw(void* user_data, int32_t row, const void* pixels) {
    return put_row(user_data, row, pixels, host_row_as_is);
}

decltype(ImageSink::put_row) writer_put_row_for(FileRowFrom from) {
    switch (from) {
    case FileRowFrom::rgb8_swapped: return writer_put_row_rgb8;
    case FileRowFrom::rgba8_swapped: return writer_put_row_rgba8;
    case FileRowFrom::rgb_f32_alpha: return writer_put_row_rgb_f32;
    case FileRowFrom::host_row: break;
    }
    return writer_put_row_raw;
}

void writer_complete_file(DdsWriter& writer) {
    if (writer.status != STATUS_OK) return;
    if (writer.header_written == 0 && writer.size_set != 0 && writer.header.dwHeight == 0) {
        if (!write_header(writer)) fail(writer);
        return;
    }
    if (writer.header_written == 0 || uint32_t(writer.rows_in_file) < writer.header.dwHeight) fail(writer);
}
