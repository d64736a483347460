#include <cstring>

#include "loader/loader.h"

bool dispatch_pixel_format(FileStream& file, LoadJob& job, int32_t attribute_text_mode,
                           ModuleFloatEnvironment& float_environment) {
    DdsHeader header;
    file.expect(sizeof header);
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
    switch (layout.family) {
    case ReaderFamily::rows: return read_uncompressed_image(load, layout);
    case ReaderFamily::blocks: return read_dxt_image(load, layout);
    case ReaderFamily::palette: break;
    }
    return read_palette_image(load, layout);
}
