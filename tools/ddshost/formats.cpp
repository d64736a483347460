// `ddshost formats`: what the module reads and writes, from the host-side
// file-format tables: every layout the loader reads with the kind it gives
// the host, then the layout each kind is saved as.
#include <cstdio>
#include <string>

#include "tools/ddshost/commands.h"
#include "tools/ddshost/host_names.h"
#include "tools/file_format/file_layouts.h"
#include "tools/file_format/saved_file.h"

namespace ff = file_format;

namespace {

std::string signature(const ff::FileLayout& layout) {
    char text[128];
    // The numeric codes of the float layouts by their number, the others as text.
    if (layout.fourcc != 0)
        return "FourCC " + (layout.fourcc < 256 ? std::to_string(layout.fourcc) : fourcc_text(layout.fourcc));
    std::snprintf(text, sizeof text, "%u bits", layout.bits);
    std::string out = text;
    static const char* const CHANNELS[] = {"R", "G", "B", "A"};
    for (size_t i = 0; i < 4; ++i) {
        if ((layout.compared >> i & 1) == 0) continue;
        std::snprintf(text, sizeof text, " %s 0x%08x", CHANNELS[i], layout.masks[i]);
        out += text;
    }
    if ((layout.required_flags & file_format::DDPF_PALETTEINDEXED8) != 0) out += " DDPF_PALETTEINDEXED8";
    return out;
}

}  // namespace

int run_formats(const ModuleLibrary&, const CommandOptions&) {
    std::printf("read\tlayout\tkind\tsignature\n");
    for (const ff::FileLayout& layout : ff::FILE_LAYOUTS) {
        std::printf("read\t%s\t%s\t%s\n", layout.title, layout_kind_text(layout).c_str(), signature(layout).c_str());
    }
    std::printf("\nsaved\tkind\tlayout\tsignature\n");
    for (int32_t kind = 0; kind < IMAGE_KIND_COUNT; ++kind) {
        const ff::FileLayout& layout = ff::saved_kind(kind).layout();
        std::printf("saved\t%s\t%s\t%s\n", kind_name(kind).c_str(), layout.title, signature(layout).c_str());
    }
    return 0;
}
