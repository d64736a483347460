#include "tools/ddshost/host_names.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "plugin/module_descriptor.h"
#include "tools/ddshost/file_names.h"
#include "tools/ddshost/stdio_file.h"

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

// Appended piece by piece: GCC 12 warns falsely about "(" + text + ")".
std::string in_brackets(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('(');
    out.append(text);
    out.push_back(')');
    return out;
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

HeaderInfo inspect_file(const std::string& path) {
    HeaderInfo info;
    std::error_code fs_error;
    const auto type = std::filesystem::status(path, fs_error).type();
    if (type == std::filesystem::file_type::directory) {
        info.layout_text = "(a folder without .dds files)";
        return info;
    }
    if (is_pattern(path) && type == std::filesystem::file_type::not_found) {
        info.layout_text = in_brackets("no file matches " + path);
        return info;
    }
    if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::not_found) {
        info.layout_text.assign(1, '-');
        info.why_unread = "(not a plain file: ddshost does not read it again to say why)";
        return info;
    }
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        info.layout_text = in_brackets(open_failure("open", path));
        return info;
    }
    unsigned char bytes[DDS_HEADER_SIZE];
    const size_t got = std::fread(bytes, 1, sizeof bytes, file.get());
    if (got != sizeof bytes) {
        if (std::ferror(file.get())) {
            info.layout_text = in_brackets(std::string("cannot read: ") + std::strerror(errno));
        } else {
            char text[64];
            std::snprintf(text, sizeof text, "(%zu bytes: shorter than the 128-byte header)", got);
            info.layout_text = text;
        }
        return info;
    }
    info.file_size = std::filesystem::file_size(path, fs_error);
    std::memcpy(&info.header, bytes, sizeof bytes);
    if (info.header.magic != DDS_MAGIC) {
        info.layout_text = "(not a DDS file)";
        return info;
    }
    info.complete = true;
    info.width = info.header.dwWidth;
    info.height = info.header.dwHeight;
    const DdsPixelFormat& pf = info.header.ddspf;
    info.layout = find_pixel_layout(pf);
    info.recognised = info.layout != nullptr;
    info.palette = info.recognised && info.layout->required_flags == DDPF_PALETTEINDEXED8;
    info.palette_length = info.palette ? info.header.dwPitchOrLinearSize : 0;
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

namespace {

std::string palette_note(const HeaderInfo& info) {
    if (!info.palette) return "";
    const uint32_t length = info.header.dwPitchOrLinearSize;
    const uint64_t pixels = uint64_t(info.header.dwWidth) * info.header.dwHeight * info.layout->file_bytes;
    if (length == DDS_PALETTE_SIZE || info.file_size < DDS_HEADER_SIZE + DDS_PALETTE_SIZE + pixels) return "";
    return "the palette length, taken from dwPitchOrLinearSize, is " + std::to_string(length) +
           " bytes, not 1024, though the file has room for a full palette: its writer may have stored a pitch "
           "or a data size there, which makes the image look wrong or fail";
}

}  // namespace

std::vector<std::string> header_notes(const HeaderInfo& info) {
    std::vector<std::string> notes;
    if (std::string note = palette_note(info); !note.empty()) notes.push_back(note);
    return notes;
}
