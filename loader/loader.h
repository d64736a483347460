// The loader: entry, format dispatch and the readers it chooses between.
//
// Every reader runs the same course: ask the host for a sink, announce the
// size, deliver rows 0, 1, 2, ... (stopping at the first short read with
// STATUS_READ_ERROR or the first refused row with STATUS_FAILED), then finish
// and release the sink exactly once. The job keeps whatever finish returns.
#pragma once

#include <cstdint>

#include "dds/dds_header.h"
#include "loader/layout_table.h"
#include "platform/file_stream.h"
#include "platform/float_environment.h"
#include "boundary/module_entries.h"

// What one load owns. Everything a reader needs travels here rather than in
// module-wide state, so loads on different threads cannot disturb each other.
struct LoadContext {
    FileStream& file;  // positioned just behind the 128-byte header
    LoadJob& job;
    const DdsHeader& header;
    // 1 when attribute values go to the host as text (CMD_RUN_TEXT), 0 for integers.
    int32_t attribute_text_mode;
    // The load's arithmetic runs in it; calls into the host leave it.
    ModuleFloatEnvironment& float_environment;
};

// Reads the header, picks the reader for its layout and runs it; without a
// reader the job gets STATUS_UNSUPPORTED and no sink is requested.
bool dispatch_pixel_format(FileStream& file, LoadJob& job, int32_t attribute_text_mode,
                           ModuleFloatEnvironment& float_environment);

// The readers of the layout table, one a shape; each returns true exactly
// when the job's final status is STATUS_OK.
// Uncompressed layouts: the row's converter, row by row.
bool read_uncompressed_image(LoadContext& load, const LayoutReader& layout);
// DXT1 to DXT5: the row's block decoder, block row by block row.
bool read_dxt_image(LoadContext& load, const LayoutReader& layout);
// D3DFMT_P8 and D3DFMT_A8P8: the palette, then the row's palette output row by row.
bool read_palette_image(LoadContext& load, const LayoutReader& layout);
