// Names a person reads: statuses, image kinds, and what a file's header says,
// read with the host-side file-format kit the way the loader's dispatch reads
// it, with the notes on files that decode as the file format says but likely
// not as their writer meant.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/file_format/dds_header.h"
#include "tools/file_format/file_layouts.h"

std::string status_name(int32_t status);
// "KIND_RGBA8", or "-" for no kind.
std::string kind_name(int32_t kind);
// Accepts "rgba8", "KIND_RGBA8" (any letter case) or the number.
std::optional<int32_t> parse_kind(std::string_view text);

// "(text)".
std::string in_brackets(const std::string& text);
// "0x0000ff00".
std::string hex_text(uint32_t value);
// "\"DXT1\"" when the four bytes are printable, else "code 113".
std::string fourcc_text(uint32_t code);
// "98 DXGI_FORMAT_BC7_UNORM".
std::string dxgi_format_text(uint32_t format);
// The kind a layout loads as, with P8's exception.
std::string layout_kind_text(const file_format::FileLayout& layout);

// What ddshost reads of a file's header itself, after the module did.
struct HeaderInfo {
    bool complete = false;          // 128 bytes with the magic
    std::string layout_text = "-";  // the layout's name, or "-" when none is named
    std::string problem;            // why none is named, when ddshost could tell
    file_format::Header header;
    const file_format::FileLayout* layout = nullptr;  // the layout the loader reads it as
    uint64_t file_size = 0;
    // The header and, for DX10 files, the extended header behind it.
    std::array<uint8_t, file_format::FILE_HEADER_BYTES + file_format::DX10_HEADER_BYTES> bytes{};
    size_t bytes_read = 0;

    bool recognised() const { return layout != nullptr; }
    bool palette() const { return layout != nullptr && layout->shape == file_format::LayoutShape::palette; }
    uint32_t palette_length() const { return palette() ? header.pitch_or_linear_size : 0; }
};

// A folder, a pipe or a device is not read: only a plain file can be read
// again without taking what the module would read.
HeaderInfo inspect_file(const std::string& path);

// Where a file decodes as the file format says but likely not as its writer
// meant, one line each: a palette length that is not 1024 in a file with
// room for a full palette, signed (bump) flags, premultiplied alpha.
std::vector<std::string> header_notes(const HeaderInfo& info);

// What a header names beyond the top-level surface, or empty: "6 cube
// faces, 10 mipmap levels".
std::string surfaces_named(const file_format::Header& header);
// Where the top-level surface of a file of a layout the loader reads ends.
uint64_t top_level_end(const HeaderInfo& info);
// The same, only where the file has bytes behind that surface.
std::string beyond_top_level(const HeaderInfo& info);
// The same as a note: what is beyond, and which part is shown.
std::string holdings_note(const HeaderInfo& info);

// Why the loader failed before asking for a sink, as far as the header
// tells: a palette too long or cut, a side of 2^31 or more, a row too long to
// hold; otherwise, most likely, memory.
std::string refused_before_sink(const HeaderInfo& info);
