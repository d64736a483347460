/*
 * Turns header values, kinds and status codes into the words ddshost prints, and explains what a
 * file is and why a load may refuse it. inspect_file does the reading: it fills a HeaderInfo from
 * the start of the file, and the notes and reasons are then worked out from that record without
 * opening the file again. Functions that follow the layout pointer need a recognised layout, so
 * most of them test for one and return an empty string or the recorded problem instead.
 */
#include "tools/ddshost/host_names.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif

#include "plugin/module_descriptor.h"
#include "tools/ddshost/file_names.h"
#include "tools/ddshost/stdio_file.h"
#include "tools/ddshost/system_names.h"
#include "tools/file_format/dxgi_formats.h"
#include "tools/file_format/file_end.h"
#include "tools/file_format/header_fields.h"
#include "tools/host/image_kinds.h"

namespace ff = file_format;

namespace {

// Indexed by the kind's number, so the order must match the KIND_ constants. parse_kind searches
// the same table, which makes these the spellings accepted on the command line too.
constexpr const char* KIND_NAMES[IMAGE_KIND_COUNT] = {"KIND_RGB8",    "KIND_MONO8", "KIND_INDEXED8", "KIND_MONO_F32",
                                                      "KIND_RGB_F32", "KIND_RGBA8", "KIND_RGBA_F32"};

// Why a header names no layout the loader reads; for DX10, the format it holds.
std::string unread_layout(const HeaderInfo& info) {
    const ff::PixelFormat& pf = info.header.pixel_format;
    if ((pf.flags & ff::DDPF_FOURCC) == 0)
        return "not read: " + std::to_string(pf.rgb_bit_count) + " bits, masks " + hex_text(pf.masks[0]) + " " +
               hex_text(pf.masks[1]) + " " + hex_text(pf.masks[2]) + " " + hex_text(pf.masks[3]);
    std::string text = "not read: FourCC " + fourcc_text(pf.fourcc);
    if (pf.fourcc == ff::FOURCC_DX10) {
        // The format field may lie beyond what was read, so the count is checked up to its last
        // byte before the value is taken.
        if (info.bytes_read < ff::offset::dx10_format + 4) text += ", without its extended header";
        else text += ", DXGI format " + dxgi_format_text(ff::le_read<uint32_t>(info.bytes, ff::offset::dx10_format));
    }
    return text;
}

std::string palette_note(const HeaderInfo& info) {
    if (!info.palette()) return "";
    const uint32_t length = info.palette_length();
    // Widened before multiplying, as width times height can pass 32 bits.
    const uint64_t pixels = uint64_t(info.header.width) * info.header.height * info.layout->file_bytes;
    // Stays silent for a full palette, and for a file too small to hold one. At 64 x 64 with one
    // byte per pixel the limit is 128 + 1024 + 4096 = 5248 bytes: a file of that size with a
    // palette length of 64 gets the note, one byte less does not.
    if (length == ff::MAX_PALETTE_BYTES || info.file_size < ff::FILE_HEADER_BYTES + ff::MAX_PALETTE_BYTES + pixels)
        return "";
    return std::string("the palette length, taken from ") + ff::field_name(ff::offset::pitch_or_linear_size) + ", is " +
           std::to_string(length) +
           " bytes, not 1024, though the file has room for a full palette: its writer may have stored a pitch "
           "or a data size there, which makes the image look wrong or fail";
}

// Signed data under the masks of an unsigned layout loads as unsigned colour.
std::string bump_note(const HeaderInfo& info) {
    const uint32_t flags = info.header.pixel_format.flags;
    // Picks a single flag, the first when both are set, because the note names just one.
    const uint32_t bump = (flags & ff::DDPF_BUMPDUDV) != 0 ? ff::DDPF_BUMPDUDV : flags & ff::DDPF_BUMPLUMINANCE;
    // Layouts found by FourCC are left out, since the note is about masks.
    if (bump == 0 || !info.recognised() || info.layout->fourcc != 0) return "";
    return std::string("the header marks signed (bump) data (") + ff::flag_name(ff::PIXEL_FORMAT_FLAGS, bump) +
           "), but its masks are those of " + info.layout->title +
           ", which loads as unsigned colour: values meant as signed come out shifted";
}

std::string premultiplied_note(const HeaderInfo& info) {
    if (!info.recognised()) return "";
    // The view makes the comparisons below compare characters and not pointers.
    const std::string_view name = info.layout->name;
    if (name != "DXT2" && name != "DXT4") return "";
    return std::string(name) +
           " holds colour premultiplied by alpha, and it is delivered as stored: not divided by alpha";
}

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

}  // namespace

std::string in_brackets(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('(');
    out.append(text);
    out.push_back(')');
    return out;
}

std::string hex_text(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// The lowest byte is the first character, so 0x31545844 reads as "DXT1". A single unprintable byte
// makes the whole code a number: 116 is "t" followed by zero bytes and gives "code 116".
// value_text tells the two forms apart by the leading quotation mark.
std::string fourcc_text(uint32_t code) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = char((code >> (8 * i)) & 0xff);
        if (!std::isprint(static_cast<unsigned char>(c))) return "code " + std::to_string(code);
        text += c;
    }
    return "\"" + text + "\"";
}

std::string dxgi_format_text(uint32_t format) {
    const char* name = ff::dxgi_format_name(format);
    return std::to_string(format) + " " +
           (name ? "DXGI_FORMAT_" + std::string(name) : std::string("(a number without a name)"));
}

std::string layout_kind_text(const ff::FileLayout& layout) {
    std::string kind = kind_name(layout.kind);
    // A palette with any alpha below 255 cannot go to an indexed host image.
    if (layout.kind == KIND_INDEXED8) kind += " (" + kind_name(KIND_RGBA8) + " when its palette has alpha)";
    return kind;
}

std::string status_name(int32_t status) {
    switch (status) {
    case STATUS_OK: return "STATUS_OK";
    case STATUS_UNSUPPORTED: return "STATUS_UNSUPPORTED";
    case STATUS_READ_ERROR: return "STATUS_READ_ERROR";
    case STATUS_FAILED: return "STATUS_FAILED";
    default: return "status " + std::to_string(status);
    }
}

// The range test comes before the table is indexed, so any other number gives "-".
std::string kind_name(int32_t kind) { return is_image_kind(kind) ? KIND_NAMES[kind] : "-"; }

// Accepts the full name, the name without its prefix, or the number, in any letter case:
// "kind_rgba8", "rgba8" and "5" all give the same kind. Numbers are compared as text, so "05" is
// refused, as is an empty string.
std::optional<int32_t> parse_kind(std::string_view text) {
    std::string upper;
    // The cast matters because toupper is undefined for negative values, which a plain char can
    // hold.
    for (char c : text) upper += char(std::toupper(static_cast<unsigned char>(c)));
    for (int32_t kind = 0; kind < IMAGE_KIND_COUNT; ++kind) {
        if (upper == KIND_NAMES[kind] || "KIND_" + upper == KIND_NAMES[kind] || upper == std::to_string(kind))
            return kind;
    }
    return std::nullopt;
}

// Leaves one of three results: not complete, with a problem; complete without a layout, with a
// problem; or complete with a layout and no problem. Callers tell them apart by these fields, so
// each early return sets the problem first.
HeaderInfo inspect_file(const std::string& path) {
    HeaderInfo info;
    std::error_code fs_error;
    // The type is looked at before the open, because opening a pipe can wait for its other end.
    const auto type = std::filesystem::status(native_path(path), fs_error).type();
    if (type == std::filesystem::file_type::directory) {
        info.problem = "a folder without .dds files";
        return info;
    }
    if (is_pattern(path) && type == std::filesystem::file_type::not_found) {
        info.problem = "no file matches " + path;
        return info;
    }
    // A name the system cannot even look up, such as one too long.
    if (type == std::filesystem::file_type::none) {
        info.problem = "cannot open " + path + ": " + fs_error.message();
        return info;
    }
    const auto not_read = [&info] {
        info.problem = "not a plain file: ddshost does not read it again to say why";
        return info;
    };
    // A name that was not found passes on purpose, so that the failed open below supplies the
    // system's reason.
    if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::not_found) return not_read();
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        info.problem = open_failure("open", path);
        return info;
    }
    if (!is_disk_file(file.get())) return not_read();
    info.bytes_read = std::fread(info.bytes.data(), 1, info.bytes.size(), file.get());
    // Only the first header is required. A count between that and the full buffer is normal for a
    // small file, and code that wants the extended header checks bytes_read itself.
    if (info.bytes_read < ff::FILE_HEADER_BYTES) {
        if (std::ferror(file.get())) info.problem = std::string("cannot read: ") + std::strerror(errno);
        else info.problem = std::to_string(info.bytes_read) + " bytes: shorter than the 128-byte header";
        return info;
    }
    info.file_size = std::filesystem::file_size(native_path(path), fs_error);
    info.header = ff::read_header(info.bytes);
    if (info.header.magic != ff::DDS_MAGIC) {
        info.problem = "not a DDS file";
        return info;
    }
    // Set before the layout is looked up, so run_header can still print the fields of a file whose
    // layout the loader does not read.
    info.complete = true;
    info.layout = ff::layout_of_header(info.bytes);
    if (info.layout != nullptr) info.layout_text = info.layout->title;
    else info.problem = unread_layout(info);
    return info;
}

std::vector<std::string> header_notes(const HeaderInfo& info) {
    std::vector<std::string> notes;
    // Each note is empty when it does not apply, and those that remain keep this order.
    for (std::string note : {palette_note(info), bump_note(info), premultiplied_note(info)})
        if (!note.empty()) notes.push_back(std::move(note));
    return notes;
}

std::string surfaces_named(const ff::Header& header) {
    const ff::SurfaceCounts counts = ff::surface_counts(header);
    std::string text;
    const auto add = [&](uint32_t count, const char* what) {
        // A count of 1 is the surface every file has, so it is not worth naming. Six faces with
        // seven levels give "6 cube faces, 7 mipmap levels".
        if (count <= 1) return;
        if (!text.empty()) text += ", ";
        text += std::to_string(count) + " " + what;
    };
    add(counts.faces, "cube faces");
    add(counts.slices, "volume slices");
    add(counts.levels, "mipmap levels");
    return text;
}

// Follows the layout pointer without a test, so it may be called only for a recognised layout.
uint64_t top_level_end(const HeaderInfo& info) {
    return ff::top_level_end(*info.layout, info.header.width, info.header.height, info.palette_length());
}

std::string beyond_top_level(const HeaderInfo& info) {
    // The header's word is not enough here: the file must really go on past the top-level surface.
    // print_reading reports the counts in either case.
    if (!info.recognised() || info.file_size <= top_level_end(info)) return "";
    return surfaces_named(info.header);
}

std::string holdings_note(const HeaderInfo& info) {
    const std::string beyond = beyond_top_level(info);
    if (beyond.empty()) return "";
    const ff::SurfaceCounts counts = ff::surface_counts(info.header);
    const bool levels = counts.levels > 1;
    // Faces are tested before slices, and levels only change the wording. Six faces with seven
    // levels end in "the first face's top level is shown".
    const char* shown = counts.faces > 1    ? (levels ? "the first face's top level" : "the first face")
                        : counts.slices > 1 ? (levels ? "the first slice of the top level" : "the first slice")
                                            : "the top level";
    return beyond + ": " + shown + " is shown";
}

// Gives the first reason that applies, and the order matters: the tests after the first one need
// the layout, and the palette's length is checked against its limit before the file's size is
// compared with it.
std::string refused_before_sink(const HeaderInfo& info) {
    if (!info.recognised()) return info.problem;
    const ff::Header& header = info.header;
    const uint32_t length = info.palette_length();
    if (length > ff::MAX_PALETTE_BYTES) return "palette length " + std::to_string(length) + ", over 1024 bytes";
    if (info.palette() && info.file_size < ff::FILE_HEADER_BYTES + length)
        return "the palette ends after " + std::to_string(info.file_size - ff::FILE_HEADER_BYTES) + " of its " +
               std::to_string(length) + " bytes";
    // Row numbers reach the host as signed 32-bit values.
    if (header.width > uint32_t(INT32_MAX) || header.height > uint32_t(INT32_MAX))
        return std::string(header.width > uint32_t(INT32_MAX) ? "width " : "height ") +
               std::to_string(std::max(header.width, header.height)) + ": a side of 2^31 or more";
    // A row is read in one count of bytes, and decoded beside it.
    const ff::FileLayout& layout = *info.layout;
    // For block layouts the row is counted in blocks, and file_bytes is then the size of one block
    // instead of one pixel.
    const bool blocks = layout.shape == ff::LayoutShape::blocks;
    const uint64_t across = blocks ? ff::blocks_across(header.width) : header.width;
    const uint64_t read = across * layout.file_bytes;
    // Data passed through needs no second buffer. A block decodes to 4 x 4 pixels of KIND_RGBA8,
    // so its row of blocks is counted as four rows of pixels.
    const uint64_t decoded = layout.pass_through ? 0
                             : blocks            ? across * 4 * 4 * kind_bytes_per_pixel[KIND_RGBA8]
                                                 : across * kind_bytes_per_pixel[layout.kind];
    const std::string row = blocks ? "a row of blocks too long to hold: " : "a row too long to hold: ";
    if (read > UINT32_MAX) return row + std::to_string(read) + " bytes in the file, 2^32 or more";
    // Two sizes that fit alone may not fit together: 600000000 pixels at 4 bytes both in the file
    // and decoded are 2400000000 each, but 4800000000 in sum, over the limit of 4294967295.
    if (read + decoded > UINT32_MAX)
        return row + std::to_string(read) + " bytes in the file and " + std::to_string(decoded) +
               " decoded, 2^32 or more together";
    // Reached when no test above has found a reason, so the text offers a likely cause and not a
    // certain one.
    return "no sink was asked for, though the header is within the loader's limits: most likely no memory for a row";
}
