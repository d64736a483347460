/*
 * Turns a file's header into a choice of reader: the pixel format gives a layout, the layout's
 * table row gives a shape, and the shape indexes READERS.
 */
#include <cstring>
#include <iterator>

#include "loader/loader.h"

namespace {

// By LayoutShape.
constexpr bool (*const READERS[])(LoadContext&, const LayoutReader&) = {
    read_uncompressed_image,  // rows
    read_dxt_image,           // blocks
    read_palette_image,       // palette
};
// Only the count is checked; the entries must also stand in LayoutShape order.
static_assert(std::size(READERS) == static_cast<size_t>(LayoutShape::palette) + 1, "a reader for every shape");

}  // namespace

bool dispatch_pixel_format(FileStream& file, LoadJob& job, int32_t attribute_text_mode,
                           ModuleFloatEnvironment& float_environment) {
    DdsHeader header;
    file.expect(sizeof header);
    // A file shorter than the header ends as unsupported, not as a read error.
    if (file.read(&header, sizeof header) != sizeof header || header.magic != DDS_MAGIC) {
        job.status = STATUS_UNSUPPORTED;
        return false;
    }
    const PixelLayoutInfo* info = find_pixel_layout(header.ddspf);
    if (info == nullptr) {
        job.status = STATUS_UNSUPPORTED;
        return false;
    }
    LoadContext load{file, job, header, attribute_text_mode, float_environment};
    const LayoutReader& layout = layout_reader(info->layout);
    return READERS[static_cast<int>(layout.shape)](load, layout);
}
