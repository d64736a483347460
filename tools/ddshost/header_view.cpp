// `ddshost header`: a file's header field by field, as the file-format kit
// names the fields and their flags, then the layout the loader reads it as,
// what of the file that load reads, and what it leaves: mipmap levels, cube
// faces, volume slices, whatever follows the top-level surface.
#include <cstdio>
#include <string>

#include "tools/ddshost/commands.h"
#include "tools/ddshost/host_names.h"
#include "tools/file_format/header_fields.h"

namespace ff = file_format;

namespace {

// "DDSD_CAPS | DDSD_HEIGHT", with bits no name covers in hex.
std::string flags_text(uint32_t value, std::span<const ff::FlagName> names) {
    std::string text;
    const auto add = [&](const std::string& part) {
        if (!text.empty()) text.append(" | ");
        text.append(part);
    };
    // Starts with every bit and loses those that get a name. If only bit 1 of the value 3 is
    // named, the text is that name followed by " | 0x00000002". A value of 0 gives an empty
    // string, which value_text avoids asking for.
    uint32_t unnamed = value;
    for (const ff::FlagName& flag : names) {
        if ((value & flag.bit) == 0) continue;
        add(flag.name);
        unnamed &= ~flag.bit;
    }
    if (unnamed != 0) add(hex_text(unnamed));
    return text;
}

std::string value_text(const ff::HeaderField& field, std::span<const uint8_t> bytes) {
    // Read for every way of showing the field, so the bytes must reach at least four past its
    // offset. The callers see to that before they pass a table of fields.
    const uint32_t value = ff::le_read<uint32_t>(bytes, field.offset);
    switch (field.shows) {
    case ff::FieldShows::number: return std::to_string(value);
    case ff::FieldShows::hex: return hex_text(value);
    case ff::FieldShows::flags: {
        std::string text = hex_text(value);
        if (value != 0) text.append("  ").append(flags_text(value, field.flags));
        return text;
    }
    case ff::FieldShows::code: {
        const std::string code = fourcc_text(value);
        // fourcc_text starts with a quotation mark only when all four characters are printable.
        // Otherwise the plain number is shown, so 116 prints as "116" and not as "code 116".
        return code.front() == '"' ? code + " (" + hex_text(value) + ")" : std::to_string(value);
    }
    case ff::FieldShows::dxgi_format: return dxgi_format_text(value);
    // The one case that leaves the switch without returning; its consecutive 32-bit words are
    // joined with spaces below.
    case ff::FieldShows::words: break;
    }
    std::string words;
    for (size_t i = 0; i < field.words; ++i) {
        if (i != 0) words.push_back(' ');
        words.append(std::to_string(ff::le_read<uint32_t>(bytes, field.offset + 4 * i)));
    }
    return words;
}

void print_line(const std::string& where, const std::string& label, const std::string& text) {
    std::printf("%6s  %-20s  %s\n", where.c_str(), label.c_str(), text.c_str());
}

void print_fields(std::span<const ff::HeaderField> fields, std::span<const uint8_t> bytes) {
    for (const ff::HeaderField& field : fields)
        print_line(std::to_string(field.offset), field.name, value_text(field, bytes));
}

// What a load reads of the file, and what it leaves.
void print_reading(const HeaderInfo& info) {
    // Has to come first: the lines below, and top_level_end, follow the layout pointer.
    if (!info.recognised()) {
        print_line("", "layout", "none (" + info.problem + ")");
        return;
    }
    print_line("", "layout", std::string(info.layout->title) + ", loaded as " + layout_kind_text(*info.layout));
    const uint64_t end = top_level_end(info);
    std::string read = "the first " + std::to_string(end) + " bytes: the header, ";
    if (info.palette()) read += "a palette of " + std::to_string(info.palette_length()) + " bytes, ";
    read += "the top-level surface";
    if (info.file_size < end) read += "; the file ends after " + std::to_string(info.file_size);
    print_line("", "read", read);
    std::string left = surfaces_named(info.header);
    // The comparison keeps the unsigned subtraction from wrapping when the file is cut short: an
    // end of 1152 with a size of 1000 gives 0.
    const uint64_t after = info.file_size > end ? info.file_size - end : 0;
    // Surfaces the header names are reported even when no bytes follow, so a header that promises
    // mipmaps the file lacks can be noticed.
    if (!left.empty()) left.append(after ? ": " : ", though the file ends with the top-level surface");
    if (after) left.append(std::to_string(after)).append(" bytes after the top-level surface");
    print_line("", "not read", left.empty() ? "nothing: the file ends with the top-level surface" : left);
}

}  // namespace

int run_header(const ModuleLibrary&, const CommandOptions& options) {
    size_t failed = 0;
    for (size_t i = 0; i < options.files.size(); ++i) {
        const std::string& path = options.files[i];
        const HeaderInfo info = inspect_file(path);
        // Incomplete means that no DDS header could be read. A file with a header but no readable
        // layout goes on, has its fields printed and counts as done.
        if (!info.complete) {
            ++failed;
            // Standard output is flushed first so that the message appears after the files already
            // printed when both streams go to the same place.
            std::fflush(stdout);
            std::fprintf(stderr, "ddshost: %s: %s\n", path.c_str(), info.problem.c_str());
            continue;
        }
        std::printf("%s%s (%llu bytes)\n", i ? "\n" : "", path.c_str(),
                    static_cast<unsigned long long>(info.file_size));
        print_line("offset", "field", "value");
        // The span ends where the reading ended, since a short file fills only part of the buffer.
        const std::span<const uint8_t> bytes(info.bytes.data(), info.bytes_read);
        print_fields(ff::HEADER_FIELDS, bytes);
        // The extended fields are shown only if the FourCC flag is set, the code says DX10 and the
        // file was long enough to hold them. Without the last test, a file cut after the first
        // header would have its missing fields read.
        if ((info.header.pixel_format.flags & ff::DDPF_FOURCC) != 0 &&
            info.header.pixel_format.fourcc == ff::FOURCC_DX10 &&
            info.bytes_read >= ff::FILE_HEADER_BYTES + ff::DX10_HEADER_BYTES)
            print_fields(ff::DX10_FIELDS, bytes);
        print_reading(info);
    }
    std::fflush(stdout);
    // The summary goes to standard error, which leaves standard output with the fields alone.
    if (options.files.size() > 1)
        std::fprintf(stderr, "ddshost: %zu files, %zu done, %zu failed\n", options.files.size(),
                     options.files.size() - failed, failed);
    return failed ? 1 : 0;
}
