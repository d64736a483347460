#include "tools/ddshost/host_names.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif

#include "plugin/image_kind_table.h"
#include "plugin/module_descriptor.h"
#include "tools/ddshost/file_names.h"
#include "tools/ddshost/stdio_file.h"
#include "tools/file_format/dxgi_formats.h"

namespace ff = file_format;

namespace {

constexpr const char* KIND_NAMES[IMAGE_KIND_COUNT] = {"KIND_RGB8",   "KIND_MONO8",  "KIND_INDEXED8", "KIND_MONO_F32",
                                                      "KIND_RGB_F32", "KIND_RGBA8", "KIND_RGBA_F32"};

// The header and, for DX10 files, the DXGI format after it.
constexpr size_t BYTES_LOOKED_AT = ff::FILE_HEADER_BYTES + 4;

// Whether an open stream reads a file on disk. Wine shows a FIFO to Windows
// programs as a name no folder holds, and reading it again would wait until
// its writer closes it.
bool is_disk_file([[maybe_unused]] std::FILE* file) {
#if defined(_WIN32)
    return GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) == FILE_TYPE_DISK;
#else
    return true;  // the file's type, looked at before the open, already says
#endif
}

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

// Why a header names no layout the loader reads; for DX10, the format it holds.
std::string unread_layout(const ff::Header& header, const unsigned char* bytes, size_t got) {
    const ff::PixelFormat& pf = header.pixel_format;
    if ((pf.flags & ff::DDPF_FOURCC) == 0)
        return "(not read: " + std::to_string(pf.rgb_bit_count) + " bits, masks " + hex(pf.masks[0]) + " " +
               hex(pf.masks[1]) + " " + hex(pf.masks[2]) + " " + hex(pf.masks[3]) + ")";
    std::string text = "not read: FourCC " + fourcc_text(pf.fourcc);
    if (pf.fourcc == ff::FOURCC_DX10) {
        if (got < BYTES_LOOKED_AT) {
            text += ", without its extended header";
        } else {
            const uint32_t format = ff::le_read<uint32_t>({bytes, got}, ff::offset::dx10_format);
            const char* name = ff::dxgi_format_name(format);
            text += ", DXGI format " + std::to_string(format) + " " +
                    (name ? "DXGI_FORMAT_" + std::string(name) : std::string("(a number without a name)"));
        }
    }
    return in_brackets(text);
}

std::string palette_note(const HeaderInfo& info) {
    if (!info.palette()) return "";
    const uint32_t length = info.palette_length();
    const uint64_t pixels = uint64_t(info.header.width) * info.header.height * info.layout->file_bytes;
    if (length == ff::MAX_PALETTE_BYTES || info.file_size < ff::FILE_HEADER_BYTES + ff::MAX_PALETTE_BYTES + pixels)
        return "";
    return "the palette length, taken from dwPitchOrLinearSize, is " + std::to_string(length) +
           " bytes, not 1024, though the file has room for a full palette: its writer may have stored a pitch "
           "or a data size there, which makes the image look wrong or fail";
}

// Signed data under the masks of an unsigned layout loads as unsigned colour.
std::string bump_note(const HeaderInfo& info) {
    const uint32_t flags = info.header.pixel_format.flags;
    const char* flag = (flags & ff::DDPF_BUMPDUDV) != 0        ? "DDPF_BUMPDUDV"
                       : (flags & ff::DDPF_BUMPLUMINANCE) != 0 ? "DDPF_BUMPLUMINANCE"
                                                               : nullptr;
    if (flag == nullptr || !info.recognised() || info.layout->fourcc != 0) return "";
    return std::string("the header marks signed (bump) data (") + flag + "), but its masks are those of " +
           info.layout->title + ", which loads as unsigned colour: values meant as signed come out shifted";
}

std::string premultiplied_note(const HeaderInfo& info) {
    if (!info.recognised()) return "";
    const std::string_view name = info.layout->name;
    if (name != "DXT2" && name != "DXT4") return "";
    return std::string(name) +
           " holds colour premultiplied by alpha, and it is delivered as stored: not divided by alpha";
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
    const auto not_read = [&info] {
        info.layout_text.assign(1, '-');
        info.why_unread = "(not a plain file: ddshost does not read it again to say why)";
        return info;
    };
    if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::not_found)
        return not_read();
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        info.layout_text = in_brackets(open_failure("open", path));
        return info;
    }
    if (!is_disk_file(file.get())) return not_read();
    unsigned char bytes[BYTES_LOOKED_AT];
    const size_t got = std::fread(bytes, 1, sizeof bytes, file.get());
    if (got < ff::FILE_HEADER_BYTES) {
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
    info.header = ff::read_header({bytes, got});
    if (info.header.magic != ff::DDS_MAGIC) {
        info.layout_text = "(not a DDS file)";
        return info;
    }
    info.complete = true;
    info.layout = ff::layout_of_header({bytes, got});
    info.layout_text = info.layout != nullptr ? info.layout->title : unread_layout(info.header, bytes, got);
    return info;
}

std::vector<std::string> header_notes(const HeaderInfo& info) {
    std::vector<std::string> notes;
    for (std::string note : {palette_note(info), bump_note(info), premultiplied_note(info)})
        if (!note.empty()) notes.push_back(std::move(note));
    return notes;
}
