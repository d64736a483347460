// Names a person reads: statuses, image kinds, and what a file's header says,
// read with the host-side file-format kit the way the loader's dispatch reads
// it, with the notes on files that decode as the file format says but likely
// not as their writer meant.
#pragma once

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

// What ddshost reads of a file's header itself, after the module did.
struct HeaderInfo {
    bool complete = false;    // 128 bytes with the magic
    std::string layout_text;  // the layout's name, why there is none, or "-" when not looked at
    std::string why_unread;   // with "-": why the header was not looked at
    file_format::Header header;
    const file_format::FileLayout* layout = nullptr;  // the layout the loader reads it as
    uint64_t file_size = 0;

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
