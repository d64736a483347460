// Limits on what a header may ask of the loader, stated on the rows a load
// holds: the file row (a block row for the block layouts) and the host row
// converted from it (the four pixel rows a block row decodes into; none when
// the host gets the file row itself). How the buffer aligns and spaces them
// is not part of the limits. Sizes are computed in 64 bits from 32-bit
// fields, so the arithmetic itself cannot overflow; the bounds keep every
// row index within the host's signed 32-bit row argument and every row read
// within a 32-bit byte count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memory.h"
#include "plugin/module_descriptor.h"

inline constexpr uint32_t MAX_IMAGE_SIDE = 0x7fffffff;
inline constexpr uint64_t MAX_ROW_BYTES = 0xffffffff;  // file row and host row together

inline bool load_within_limits(uint32_t width, uint32_t height, uint64_t file_row_bytes, uint64_t host_row_bytes) {
    return width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE && file_row_bytes <= MAX_ROW_BYTES &&
           host_row_bytes <= MAX_ROW_BYTES - file_row_bytes;
}

// Within the limits, the padding below takes a buffer at most a few KiB past
// MAX_ROW_BYTES, which both targets' 64-bit sizes hold.
static_assert(sizeof(size_t) == 8);

// The one buffer of a load: the file row, then, from `host_offset`, the host
// row, which starts aligned and `host_row_gap` bytes past the aligned end of
// the file row. A header beyond the limits, or memory that cannot be had,
// leaves STATUS_FAILED in the job and an empty buffer, before any sink is
// asked for.
inline AlignedBuffer allocate_load_buffer(LoadJob& job, uint32_t width, uint32_t height, uint64_t file_row_bytes,
                                          uint64_t host_row_bytes, uint32_t host_row_gap, size_t& host_offset) {
    AlignedBuffer buffer;
    uint64_t file_row_rounded = 0;
    host_offset = 0;
    if (load_within_limits(width, height, file_row_bytes, host_row_bytes) &&
        round_up_to_alignment(file_row_bytes, file_row_rounded)) {
        // A reader with one row needs no padding behind it.
        const uint64_t offset = host_row_bytes == 0 ? 0 : file_row_rounded + host_row_gap;
        buffer = AlignedBuffer(size_t(host_row_bytes == 0 ? file_row_bytes : offset + host_row_bytes));
        host_offset = size_t(offset);
    }
    if (!buffer) job.status = STATUS_FAILED;
    return buffer;
}
