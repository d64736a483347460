#include <algorithm>

#include "loader/cpu_features.h"
#include "loader/dxt_blocks.h"
#include "loader/kernel_tables.h"
#include "loader/load_limits.h"
#include "loader/loader.h"
#include "loader/sink_session.h"

namespace {

constexpr uint32_t BLOCK_SIDE = 4;
constexpr uint32_t PIXEL_BYTES = kind_bytes_per_pixel[KIND_RGBA8];  // what the decoders write
constexpr uint32_t BLOCK_ROW_BYTES = BLOCK_SIDE * PIXEL_BYTES;      // one pixel row of one block

// Blocks needed to cover `pixels`; a side of 0 still has one block.
uint64_t blocks_covering(uint32_t pixels) {
    return std::max<uint64_t>(1, (uint64_t(pixels) + BLOCK_SIDE - 1) / BLOCK_SIDE);
}

}  // namespace

// One read per block row into the front of the working buffer, decoded into
// four output rows behind it; pixels of partial blocks past the right edge land
// at the end of each output row and are never delivered.
bool read_dxt_image(LoadContext& load, const LayoutReader& layout) {
    const DxtVariant& variant = layout.blocks;
    const BlockRowDecoder decode_row = kernel_for(simd_level(), variant.decoder);
    const uint32_t width = load.header.dwWidth;
    const uint32_t height = load.header.dwHeight;
    const uint64_t blocks_across = blocks_covering(width);
    const uint64_t block_rows = blocks_covering(height);

    const uint64_t block_row_bytes = blocks_across * variant.block_bytes;
    const uint64_t output_bytes = blocks_across * BLOCK_SIDE * BLOCK_ROW_BYTES;  // four pixel rows of whole blocks
    size_t output_offset = 0;
    AlignedBuffer buffer =
        allocate_load_buffer(load.job, width, height, block_row_bytes, output_bytes, 0, output_offset);
    if (!buffer) return false;
    SinkSession session(load);
    if (!session.begin(KIND_RGBA8, width, height)) return false;

    const size_t stride = size_t(blocks_across) * BLOCK_ROW_BYTES;
    uint8_t* const blocks = buffer.data();
    uint8_t* const output = buffer.data() + output_offset;
    load.file.expect(block_rows * block_row_bytes);  // the top-level surface, nothing behind it
    bool delivering = true;
    for (uint64_t block_row = 0; delivering && block_row < block_rows; ++block_row) {
        if (load.file.read(blocks, size_t(block_row_bytes)) != block_row_bytes) {
            session.read_failed();
            break;
        }
        decode_row(blocks, size_t(blocks_across), output, stride);
        const uint64_t first_row = block_row * BLOCK_SIDE;
        for (uint32_t r = 0; delivering && r < BLOCK_SIDE && first_row + r < height; ++r)
            delivering = session.put_row(uint32_t(first_row + r), output + r * stride);
    }
    buffer.reset();
    return session.end();
}
