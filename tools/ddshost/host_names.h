// Names a person reads: statuses, image kinds, and the layout a file's header
// names, read from the file itself the way the loader's dispatch reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dds/pixel_layout.h"

std::string status_name(int32_t status);
// "KIND_RGBA8", or "-" for no kind.
std::string kind_name(int32_t kind);
// Accepts "rgba8", "KIND_RGBA8" (any letter case) or the number.
std::optional<int32_t> parse_kind(std::string_view text);

struct HeaderInfo {
    bool complete = false;  // 128 bytes with the magic
    DdsHeader header{};
    const PixelLayoutInfo* layout = nullptr;
    std::string layout_text;  // the layout's name, or why there is none
    uint64_t file_size = 0;   // known once the header was read
};

HeaderInfo read_header_info(const std::string& path);

// For palette files whose palette length is not the 1024 bytes of a full
// palette although the file is large enough for one; empty otherwise.
std::string palette_note(const HeaderInfo& info);
