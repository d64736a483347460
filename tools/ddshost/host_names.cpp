#include "tools/ddshost/host_names.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "plugin/module_descriptor.h"

namespace {

constexpr const char* KIND_NAMES[IMAGE_KIND_COUNT] = {"KIND_RGB8",   "KIND_MONO8",  "KIND_INDEXED8", "KIND_MONO_F32",
                                                      "KIND_RGB_F32", "KIND_RGBA8", "KIND_RGBA_F32"};

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

std::string fourcc_text(uint32_t code) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = char((code >> (8 * i)) & 0xff);
        if (!std::isprint(static_cast<unsigned char>(c))) return "code " + std::to_string(code);
        text += c;
    }
    return "\"" + text + "\"";
}

}  // namespace

std::string status_name(int32_t status) {
    switch (status) {
    case STATUS_OK: return "STATUS_OK";
    case STATUS_UNSUPPORTED: return "STATUS_UNSUPPORTED";
    case STATUS_READ_ERROR: return "STATUS_READ_ERROR";
    case STATUS_FAILED: return "STATUS_FAILED";
    default: return "status " + std::to_string(status);
    }
}

std::string kind_name(int32_t kind) { return is_image_kind(kind) ? KIND_NAMES[kind] : "-"; }

std::optional<int32_t> parse_kind(std::string_view text) {
    std::string upper;
    for (char c : text) upper += char(std::toupper(static_cast<unsigned char>(c)));
    for (int32_t kind = 0; kind < IMAGE_KIND_COUNT; ++kind) {
        if (upper == KIND_NAMES[kind] || "KIND_" + upper == KIND_NAMES[kind] || upper == std::to_string(kind))
            return kind;
    }
    return std::nullopt;
}

HeaderInfo read_header_info(const std::string& path) {
    HeaderInfo info;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        info.layout_text = "(cannot open)";
        return info;
    }
    unsigned char bytes[DDS_HEADER_SIZE];
    file.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    if (file.gcount() != sizeof bytes) {
        info.layout_text = "(header shorter than 128 bytes)";
        return info;
    }
    std::memcpy(&info.header, bytes, sizeof bytes);
    if (info.header.magic != DDS_MAGIC) {
        info.layout_text = "(not a DDS file)";
        return info;
    }
    info.complete = true;
    const DdsPixelFormat& pf = info.header.ddspf;
    info.layout = find_pixel_layout(pf);
    if (info.layout != nullptr) {
        info.layout_text = info.layout->name;
    } else if (pf.dwFlags & DDPF_FOURCC) {
        info.layout_text = "(not read: FourCC " + fourcc_text(pf.dwFourCC) + ")";
    } else {
        info.layout_text = "(not read: " + std::to_string(pf.dwRGBBitCount) + " bits, masks " + hex(pf.dwRBitMask) +
                           " " + hex(pf.dwGBitMask) + " " + hex(pf.dwBBitMask) + " " + hex(pf.dwABitMask) + ")";
    }
    return info;
}
