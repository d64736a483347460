#include "saver/row_writer.h"

#include <cstring>
#include <limits>

#include "platform/float_environment.h"
#include "saver/saver.h"

namespace {

DdsWriter& writer_of(void* user_data) { return *static_cast<DdsWriter*>(user_data); }

int32_t fail(DdsWriter& writer) {
    writer.status = STATUS_FAILED;
    return writer.status;
}

uint32_t data_start(const DdsWriter& writer) { return DDS_HEADER_SIZE + writer.header.dwPitchOrLinearSize; }

// Fits in 32 bits: writer_set_size refuses wider rows.
uint32_t row_size(const DdsWriter& writer) { return writer.header.dwWidth * file_bytes_per_pixel(*writer.format); }

// A negative index would land in the header or before the file; the last
// positive one would leave no room to count the row after it.
bool is_placeable_row(int32_t row) { return row >= 0 && row < std::numeric_limits<int32_t>::max(); }

// The header, and the palette for the palette layout, written whole.
bool write_header(DdsWriter& writer) {
    writer.header_written = true;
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

}  // namespace

int32_t writer_put_row(void* user_data, int32_t row, const void* pixels) {
    const ModuleFloatEnvironment float_environment;  // for the row's conversion
    DdsWriter& writer = writer_of(user_data);
    if (writer.status != STATUS_OK) return writer.status;
    if (writer.header.dwWidth == 0 || !is_placeable_row(row)) return fail(writer);
    if (!writer.header_written && !write_header(writer)) return fail(writer);

    const uint32_t bytes = row_size(writer);
    const uint8_t* data = writer.format->file_row.prepare(pixels, writer.converted_row.data(), writer.header.dwWidth);
    if (!move_to_row(writer, row, data, bytes)) return fail(writer);
    if (writer.rows_in_file == row) writer.rows_in_file = row + 1;
    ++writer.current_row;
    if (!writer.file->write(data, bytes)) return fail(writer);
    return writer.status;
}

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
    if (writer.header_written) {
        fail(writer);
        return;
    }
    writer.header.dwWidth = width;
    writer.header.dwHeight = height;
    writer.size_set = true;
    writer.converted_row.reset();

    const uint64_t bytes = uint64_t(width) * file_bytes_per_pixel(*writer.format);
    if (bytes > std::numeric_limits<uint32_t>::max()) {
        fail(writer);
        return;
    }
    if (width != 0 && converts_rows(*writer.format)) {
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

void writer_complete_file(DdsWriter& writer) {
    if (writer.status != STATUS_OK) return;
    if (!writer.header_written && writer.size_set && writer.header.dwHeight == 0) {
        if (!write_header(writer)) fail(writer);
        return;
    }
    if (!writer.header_written || uint32_t(writer.rows_in_file) < writer.header.dwHeight) fail(writer);
}
