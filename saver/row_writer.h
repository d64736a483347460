// The row writer: the saver's side of the sink it lends the host, and the
// state of one save that those functions share.
//
// The header (and the palette of an indexed image) goes to the file with the
// first row; every row is then written at its own place, so rows may come in
// any order. A row beyond the end of the data is preceded by copies of itself,
// which keeps the file contiguous until the missing rows arrive. The first
// failure is latched: afterwards put_row and finish report STATUS_FAILED and
// the other calls do nothing.
#pragma once

#include <cstdint>

#include "dds/dds_header.h"
#include "platform/file_stream.h"
#include "platform/memory.h"
#include "plugin/module_descriptor.h"
#include "saver/pixel_order.h"

struct KindFormat;

struct DdsWriter {
    int32_t status = STATUS_OK;
    FileStream* file = nullptr;
    const KindFormat* format = nullptr;  // the kind's row: its file layout and row preparation
    bool header_written = false;
    AlignedBuffer converted_row;  // one file row, converting kinds only
    int32_t current_row = 0;      // file position, in data rows from the first
    int32_t rows_in_file = 0;     // one past the highest row written, fillers included
    DdsHeader header{};
    uint8_t palette[DDS_PALETTE_SIZE]{};
    // set_size has been called: tells an empty image (height 0, header-only
    // file) from a host that delivered nothing at all.
    bool size_set = false;
};

// The sink's functions; user_data is the DdsWriter.
// host_status: the host's status so far; any other than STATUS_OK fails the save.
int32_t writer_finish(void* user_data, int32_t host_status);
void writer_set_size(void* user_data, uint32_t width, uint32_t height);
void writer_set_attribute(void* user_data, int32_t id, uintptr_t value, double number);
void writer_set_palette_entry(void* user_data, uint32_t index, const uint8_t* entry);
// 0 when the row was written, else STATUS_FAILED. The kind's row preparation
// makes the file row.
int32_t writer_put_row(void* user_data, int32_t row, const void* pixels);

// Called once the host's export function has returned: an image of height 0
// becomes a header-only file, and a file with fewer rows than its header says
// (or none at all) fails the save.
void writer_complete_file(DdsWriter& writer);
