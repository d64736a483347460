// Small DDS files of every layout the loader reads, built from the tests'
// layout table, and what a load of such a file must give when the file is cut
// after n bytes (the table's model of where a file ends): how many rows
// arrive, in which kind, with which status. Shared by the truncation, sink
// failure, fault, concurrency and limit tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugin/module_descriptor.h"
#include "tests/support/dds_builder.h"
#include "tools/file_format/file_end.h"
#include "tools/host/host_jobs.h"

using file_format::FileEnd;
using file_format::FileLayout;
using file_format::LayoutShape;

struct SampleFile {
    std::string name;
    const FileLayout* layout;
    uint32_t width, height, palette_length;
    bool palette_has_alpha;
    std::vector<unsigned char> bytes;

    uint64_t data_start() const {
        return file_format::FILE_HEADER_BYTES + (layout->shape == LayoutShape::palette ? palette_length : 0);
    }
    int32_t kind() const { return palette_has_alpha ? KIND_RGBA8 : layout->kind; }
};

// A file of `layout`: a palette of `palette_length` bytes (palette layouts),
// then the pixel data of the top-level surface, from a running byte pattern.
inline SampleFile make_sample(const FileLayout& layout, uint32_t width, uint32_t height, uint32_t palette_length = 0,
                              int alpha_entry = -1, uint8_t seed = 1) {
    SampleFile s{std::string(layout.name) + "_" + std::to_string(width) + "x" + std::to_string(height),
                 &layout,
                 width,
                 height,
                 palette_length,
                 false,
                 {}};
    DdsBuilder d = DdsBuilder::of_layout(layout, width, height);
    if (layout.shape == LayoutShape::palette) {
        d.put_u32(file_format::offset::pitch_or_linear_size, palette_length);
        s.name += "_L" + std::to_string(palette_length);
        for (uint32_t i = 0; i < palette_length; ++i) {
            const bool alpha_byte = i % 4 == 3;
            uint8_t v = alpha_byte ? 255 : uint8_t(i * 7 + seed);
            if (alpha_byte && int(i / 4) == alpha_entry) v = 254;
            d.append_u8(v);
        }
        s.palette_has_alpha =
            layout.kind == KIND_INDEXED8 && alpha_entry >= 0 && uint32_t(alpha_entry) * 4 + 3 < palette_length;
        if (s.palette_has_alpha) s.name += "_alpha";
    }
    uint64_t data = 0;
    if (layout.shape == LayoutShape::blocks)
        data = file_format::blocks_across(width) * file_format::blocks_across(height) * layout.file_bytes;
    else data = uint64_t(width) * height * layout.file_bytes;
    for (uint64_t i = 0; i < data; ++i) d.append_u8(uint8_t(i * 37 + seed));
    s.bytes = std::move(d.bytes);
    return s;
}

// Every layout at a size that is not a multiple of four, and the palette cases.
inline std::vector<SampleFile> own_samples() {
    std::vector<SampleFile> files;
    for (const FileLayout& layout : file_format::file_layouts()) {
        if (layout.shape == LayoutShape::palette) continue;
        files.push_back(layout.shape == LayoutShape::blocks ? make_sample(layout, 5, 6) : make_sample(layout, 5, 3));
    }
    const FileLayout& p8 = file_format::layout_named("P8");
    const FileLayout& a8p8 = file_format::layout_named("A8P8");
    files.push_back(make_sample(p8, 5, 3, 1024));
    files.push_back(make_sample(p8, 5, 3, 0));
    files.push_back(make_sample(p8, 3, 2, 6));
    files.push_back(make_sample(p8, 3, 2, 12, 1));
    files.push_back(make_sample(a8p8, 5, 3, 1024));
    files.push_back(make_sample(a8p8, 3, 2, 6));
    return files;
}

// What loading the first n bytes of the file gives.
inline FileEnd file_end_of(const SampleFile& s, uint64_t n) {
    return file_format::file_end(s.layout, s.width, s.height, s.palette_length, n);
}

// Why a load of a cut file breaks the rules, or empty when it keeps them: the
// status, the sink, the rows delivered, and their bytes, which must be those of
// the same rows in a load of the whole file (`whole`); pass-through rows must
// also be the file's own bytes.
inline std::string cut_mismatch(const LoadRecord& r, const FileEnd& want, const LoadRecord& whole,
                                const std::vector<unsigned char>& file, const FileLayout& layout, uint64_t data_start) {
    if (!r.violation.empty()) return "sink contract: " + r.violation;
    if (r.entry_result != 0) return "entry returned " + std::to_string(r.entry_result);
    if (r.status != want.status)
        return "status " + std::to_string(r.status) + ", expected " + std::to_string(want.status);
    if (r.count(HostCall::create_sink) != (want.sink ? 1 : 0)) return "create_sink calls differ";
    if (!want.sink) return r.events.size() == 1 || r.events.empty() ? "" : "calls without a sink";
    if (r.kind != whole.kind) return "kind " + std::to_string(r.kind) + ", whole file " + std::to_string(whole.kind);
    if (r.rows.size() != want.rows)
        return std::to_string(r.rows.size()) + " rows, expected " + std::to_string(want.rows);
    for (uint32_t row = 0; row < want.rows; ++row) {
        if (r.rows[row] != int32_t(row)) return "rows out of order";
        if (std::memcmp(r.row(row), whole.row(row), r.row_bytes()) != 0)
            return "row " + std::to_string(row) + " differs from the whole file's";
        if (layout.pass_through && r.kind == layout.kind && layout.shape != LayoutShape::blocks) {
            const uint64_t at = data_start + uint64_t(row) * r.row_bytes();
            if (std::memcmp(r.row(row), file.data() + at, r.row_bytes()) != 0)
                return "row " + std::to_string(row) + " is not the file's bytes";
        }
    }
    return "";
}
