// Small DDS files of every layout the loader reads, built here from the file
// format's rules, and what a load of such a file must give when the file is
// cut after n bytes: how many rows arrive, in which kind, with which status.
// Shared by the truncation, fault, concurrency and limit tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/module_descriptor.h"
#include "tests/support/dds_builder.h"

enum class SampleShape { rows, blocks, palette };

struct SampleLayout {
    const char* name;
    uint32_t fourcc;  // 0: described by bit count and masks
    uint32_t bits, r, g, b, a, pixel_flags;
    uint32_t file_bytes;  // per pixel; per 4x4 block for blocks
    int32_t kind;         // the host kind; P8 gives KIND_RGBA8 when its palette has alpha
    SampleShape shape;
    bool pass_through;    // host rows are the file rows, byte for byte
};

// One row per layout, with the header signature, the file bytes and the kind.
inline const std::vector<SampleLayout>& sample_layouts() {
    using S = SampleShape;
    static const std::vector<SampleLayout> rows = {
        {"A8R8G8B8", 0, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000, 0x41, 4, KIND_RGBA8, S::rows, false},
        {"X8R8G8B8", 0, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0, 0x40, 4, KIND_RGB8, S::rows, false},
        {"A8B8G8R8", 0, 32, 0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000, 0x41, 4, KIND_RGBA8, S::rows, true},
        {"X8B8G8R8", 0, 32, 0x000000ff, 0x0000ff00, 0x00ff0000, 0, 0x40, 4, KIND_RGB8, S::rows, false},
        {"G16R16", 0, 32, 0x0000ffff, 0xffff0000, 0, 0, 0x40, 4, KIND_RGB_F32, S::rows, false},
        {"A2B10G10R10", 0, 32, 0x000003ff, 0x000ffc00, 0x3ff00000, 0xc0000000, 0x41, 4, KIND_RGBA_F32, S::rows, false},
        {"A2R10G10B10", 0, 32, 0x3ff00000, 0x000ffc00, 0x000003ff, 0xc0000000, 0x41, 4, KIND_RGBA_F32, S::rows, false},
        {"R8G8B8", 0, 24, 0x00ff0000, 0x0000ff00, 0x000000ff, 0, 0x40, 3, KIND_RGB8, S::rows, false},
        {"B8G8R8", 0, 24, 0x000000ff, 0x0000ff00, 0x00ff0000, 0, 0x40, 3, KIND_RGB8, S::rows, true},
        {"R5G6B5", 0, 16, 0xf800, 0x07e0, 0x001f, 0, 0x40, 2, KIND_RGB8, S::rows, false},
        {"A1R5G5B5", 0, 16, 0x7c00, 0x03e0, 0x001f, 0x8000, 0x41, 2, KIND_RGBA8, S::rows, false},
        {"X1R5G5B5", 0, 16, 0x7c00, 0x03e0, 0x001f, 0, 0x40, 2, KIND_RGB8, S::rows, false},
        {"A4R4G4B4", 0, 16, 0x0f00, 0x00f0, 0x000f, 0xf000, 0x41, 2, KIND_RGBA8, S::rows, false},
        {"X4R4G4B4", 0, 16, 0x0f00, 0x00f0, 0x000f, 0, 0x40, 2, KIND_RGB8, S::rows, false},
        {"A8L8", 0, 16, 0x00ff, 0, 0, 0xff00, 0x20001, 2, KIND_RGBA8, S::rows, false},
        {"L16", 0, 16, 0xffff, 0, 0, 0, 0x20000, 2, KIND_MONO_F32, S::rows, false},
        {"A8R3G3B2", 0, 16, 0x00e0, 0x001c, 0x0003, 0xff00, 0x41, 2, KIND_RGBA8, S::rows, false},
        {"A8P8", 0, 16, 0, 0, 0, 0, 0x20, 2, KIND_RGBA8, S::palette, false},
        {"A8", 0, 8, 0, 0, 0, 0xff, 0x2, 1, KIND_MONO8, S::rows, true},
        {"P8", 0, 8, 0, 0, 0, 0, 0x20, 1, KIND_INDEXED8, S::palette, true},
        {"L8", 0, 8, 0xff, 0, 0, 0, 0x20000, 1, KIND_MONO8, S::rows, true},
        {"R3G3B2", 0, 8, 0xe0, 0x1c, 0x03, 0, 0x40, 1, KIND_RGB8, S::rows, false},
        {"A4L4", 0, 8, 0x0f, 0, 0, 0xf0, 0x20001, 1, KIND_RGBA8, S::rows, false},
        {"A16B16G16R16", 36, 0, 0, 0, 0, 0, 0x4, 8, KIND_RGBA_F32, S::rows, false},
        {"R16F", 111, 0, 0, 0, 0, 0, 0x4, 2, KIND_MONO_F32, S::rows, false},
        {"G16R16F", 112, 0, 0, 0, 0, 0, 0x4, 4, KIND_RGB_F32, S::rows, false},
        {"A16B16G16R16F", 113, 0, 0, 0, 0, 0, 0x4, 8, KIND_RGBA_F32, S::rows, false},
        {"R32F", 114, 0, 0, 0, 0, 0, 0x4, 4, KIND_MONO_F32, S::rows, true},
        {"G32R32F", 115, 0, 0, 0, 0, 0, 0x4, 8, KIND_RGB_F32, S::rows, false},
        {"A32B32G32R32F", 116, 0, 0, 0, 0, 0, 0x4, 16, KIND_RGBA_F32, S::rows, true},
        {"DXT1", DdsBuilder::fourcc("DXT1"), 0, 0, 0, 0, 0, 0x4, 8, KIND_RGBA8, S::blocks, false},
        {"DXT2", DdsBuilder::fourcc("DXT2"), 0, 0, 0, 0, 0, 0x4, 16, KIND_RGBA8, S::blocks, false},
        {"DXT3", DdsBuilder::fourcc("DXT3"), 0, 0, 0, 0, 0, 0x4, 16, KIND_RGBA8, S::blocks, false},
        {"DXT4", DdsBuilder::fourcc("DXT4"), 0, 0, 0, 0, 0, 0x4, 16, KIND_RGBA8, S::blocks, false},
        {"DXT5", DdsBuilder::fourcc("DXT5"), 0, 0, 0, 0, 0, 0x4, 16, KIND_RGBA8, S::blocks, false},
    };
    return rows;
}

inline const SampleLayout& sample_layout(const std::string& name) {
    for (const SampleLayout& row : sample_layouts())
        if (name == row.name) return row;
    std::abort();
}

struct SampleFile {
    std::string name;
    const SampleLayout* layout;
    uint32_t width, height, palette_length;
    bool palette_has_alpha;
    std::vector<unsigned char> bytes;

    uint64_t data_start() const { return 128 + (layout->shape == SampleShape::palette ? palette_length : 0); }
    int32_t kind() const { return palette_has_alpha ? KIND_RGBA8 : layout->kind; }
};

inline DdsBuilder sample_header(const SampleLayout& layout, uint32_t width, uint32_t height) {
    DdsBuilder d = layout.fourcc != 0 ? DdsBuilder::with_fourcc(width, height, layout.fourcc)
                                      : DdsBuilder::with_masks(width, height, layout.bits, layout.r, layout.g,
                                                               layout.b, layout.a, layout.pixel_flags);
    return d;
}

// A file of `layout`: a palette of `palette_length` bytes (palette layouts),
// then the pixel data of the top-level surface, from a running byte pattern.
inline SampleFile make_sample(const SampleLayout& layout, uint32_t width, uint32_t height,
                              uint32_t palette_length = 0, int alpha_entry = -1, uint8_t seed = 1) {
    SampleFile s{std::string(layout.name) + "_" + std::to_string(width) + "x" + std::to_string(height), &layout,
                 width, height, palette_length, false, {}};
    DdsBuilder d = sample_header(layout, width, height);
    if (layout.shape == SampleShape::palette) {
        d.put_u32(20, palette_length);
        s.name += "_L" + std::to_string(palette_length);
        for (uint32_t i = 0; i < palette_length; ++i) {
            const bool alpha_byte = i % 4 == 3;
            uint8_t v = alpha_byte ? 255 : uint8_t(i * 7 + seed);
            if (alpha_byte && int(i / 4) == alpha_entry) v = 254;
            d.append_u8(v);
        }
        s.palette_has_alpha = layout.kind == KIND_INDEXED8 && alpha_entry >= 0 && uint32_t(alpha_entry) * 4 + 3 < palette_length;
        if (s.palette_has_alpha) s.name += "_alpha";
    }
    uint64_t data = 0;
    if (layout.shape == SampleShape::blocks)
        data = uint64_t(std::max(1u, (width + 3) / 4)) * std::max(1u, (height + 3) / 4) * layout.file_bytes;
    else
        data = uint64_t(width) * height * layout.file_bytes;
    for (uint64_t i = 0; i < data; ++i) d.append_u8(uint8_t(i * 37 + seed));
    s.bytes = std::move(d.bytes);
    return s;
}

// Every layout at a size that is not a multiple of four, and the palette cases.
inline std::vector<SampleFile> own_samples() {
    std::vector<SampleFile> files;
    for (const SampleLayout& layout : sample_layouts()) {
        if (layout.shape == SampleShape::palette) continue;
        files.push_back(layout.shape == SampleShape::blocks ? make_sample(layout, 5, 6) : make_sample(layout, 5, 3));
    }
    const SampleLayout& p8 = sample_layout("P8");
    const SampleLayout& a8p8 = sample_layout("A8P8");
    files.push_back(make_sample(p8, 5, 3, 1024));
    files.push_back(make_sample(p8, 5, 3, 0));
    files.push_back(make_sample(p8, 3, 2, 6));
    files.push_back(make_sample(p8, 3, 2, 12, 1));
    files.push_back(make_sample(a8p8, 5, 3, 1024));
    files.push_back(make_sample(a8p8, 3, 2, 6));
    return files;
}

struct CutOutcome {
    bool sink = false;         // a sink is asked for
    int32_t status = STATUS_OK;
    uint32_t rows = 0;         // rows 0 .. rows-1 arrive
};

// What loading the first n bytes of a file of this layout and size gives.
inline CutOutcome outcome_of_cut(const SampleLayout& layout, uint32_t width, uint32_t height,
                                 uint32_t palette_length, uint64_t n) {
    if (n < 128) return {false, STATUS_UNSUPPORTED, 0};
    uint64_t start = 128;
    if (layout.shape == SampleShape::palette) {
        if (palette_length > 1024 || n < 128 + uint64_t(palette_length)) return {false, STATUS_FAILED, 0};
        start += palette_length;
    }
    CutOutcome o{true, STATUS_OK, 0};
    const uint64_t available = n - start;
    if (layout.shape == SampleShape::blocks) {
        const uint64_t bw = std::max(1u, (width + 3) / 4), bh = std::max(1u, (height + 3) / 4);
        const uint64_t block_rows = available / (bw * layout.file_bytes);
        o.rows = uint32_t(std::min<uint64_t>(height, block_rows * 4));
        o.status = block_rows >= bh ? STATUS_OK : STATUS_READ_ERROR;
        return o;
    }
    const uint64_t row_bytes = uint64_t(width) * layout.file_bytes;
    const uint64_t whole = row_bytes == 0 ? height : available / row_bytes;
    o.rows = uint32_t(std::min<uint64_t>(height, whole));
    o.status = o.rows == height ? STATUS_OK : STATUS_READ_ERROR;
    return o;
}

inline CutOutcome outcome_of_cut(const SampleFile& s, uint64_t n) {
    return outcome_of_cut(*s.layout, s.width, s.height, s.palette_length, n);
}

#include "tools/host/host_jobs.h"

// Why a load of a cut file breaks the rules, or empty when it keeps them: the
// status, the sink, the rows delivered, and their bytes, which must be those of
// the same rows in a load of the whole file (`whole`); pass-through rows must
// also be the file's own bytes.
inline std::string cut_mismatch(const LoadRecord& r, const CutOutcome& want, const LoadRecord& whole,
                                const std::vector<unsigned char>& file, const SampleLayout& layout,
                                uint64_t data_start) {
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
        if (layout.pass_through && r.kind == layout.kind && layout.shape != SampleShape::blocks) {
            const uint64_t at = data_start + uint64_t(row) * r.row_bytes();
            if (std::memcmp(r.row(row), file.data() + at, r.row_bytes()) != 0)
                return "row " + std::to_string(row) + " is not the file's bytes";
        }
    }
    return "";
}
