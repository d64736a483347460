#include <cstring>

#include "loader/loader.h"

namespace {

// The reader of each layout, in PixelLayout order.
constexpr FormatReader reader_for(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::DXT1:
    case PixelLayout::DXT2:
    case PixelLayout::DXT3:
    case PixelLayout::DXT4:
    case PixelLayout::DXT5: return read_dxt_image;
    case PixelLayout::P8: return read_p8_image;
    case PixelLayout::A8P8: return read_a8p8_image;
    default: return read_uncompressed_image;
    }
}

}  // namespace

bool dispatch_pixel_format(FileStream& file, LoadJob& job, int32_t attribute_text_mode) {
    DdsHeader header;
    file.expect(sizeof header);
    if (file.read(&header, sizeof header) != sizeof header || header.magic != DDS_MAGIC) {
        job.status = STATUS_UNSUPPORTED;
        return false;
    }
    const PixelLayoutInfo* layout = find_pixel_layout(header.ddspf);
    if (layout == nullptr) {
        job.status = STATUS_UNSUPPORTED;
        return false;
    }
    LoadContext load{file, job, header, attribute_text_mode};
    return reader_for(layout->layout)(load, *layout);
}
