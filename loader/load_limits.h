// Limits on what a header may ask of the loader. Sizes are computed in 64 bits
// from 32-bit fields, so the arithmetic itself cannot overflow; these bounds
// keep every buffer representable on both targets and every row index within
// the host's signed 32-bit row argument.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "plugin/module_descriptor.h"

inline constexpr uint32_t MAX_IMAGE_SIDE = 0x7fffffff;
inline constexpr uint64_t MAX_ROW_BUFFER_BYTES = 0xffffffff;

inline bool sides_within_limits(uint32_t width, uint32_t height) {
    return width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE;
}

// Two regions of `count` units each in one block, the second starting aligned
// and `gap` bytes after the aligned end of the first. False when a region or
// the total would pass MAX_ROW_BUFFER_BYTES.
inline bool buffer_size_within_limits(uint64_t count, uint32_t first_unit, uint32_t second_unit,
                                      uint64_t& second_offset, uint64_t& total_bytes, uint32_t gap = 0) {
    const uint64_t first = count * first_unit;  // < 2^32 * 2^32: no overflow
    const uint64_t second = count * second_unit;
    uint64_t first_rounded = 0;
    if (!round_up_to_alignment(first, first_rounded)) return false;
    second_offset = first_rounded + gap;
    // A reader with one region needs no padding behind it.
    total_bytes = second == 0 ? first : second_offset + second;
    return first <= MAX_ROW_BUFFER_BYTES && second <= MAX_ROW_BUFFER_BYTES && total_bytes <= MAX_ROW_BUFFER_BYTES;
}

// The one buffer of a load: `count` units of `first_unit` bytes, then, from
// `second_offset`, `count` units of `second_unit` bytes. A header whose sides
// or buffer pass the limits, or memory that cannot be had, leaves
// STATUS_FAILED in the job and an empty buffer, before any sink is asked for.
inline AlignedBuffer allocate_load_buffer(LoadJob& job, uint32_t width, uint32_t height, uint64_t count,
                                          uint32_t first_unit, uint32_t second_unit, size_t& second_offset,
                                          uint32_t gap = 0) {
    uint64_t offset = 0, total = 0;
    AlignedBuffer buffer;
    if (sides_within_limits(width, height) &&
        buffer_size_within_limits(count, first_unit, second_unit, offset, total, gap))
        buffer = AlignedBuffer(size_t(total));
    if (!buffer) job.status = STATUS_FAILED;
    second_offset = size_t(offset);
    return buffer;
}
