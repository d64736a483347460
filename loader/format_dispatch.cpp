#include <cstring>

#include "loader/loader.h"

bool dispatch_pixel_format(FileStream& file, LoadJob& job, int32_t attribute_text_mode) {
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
    LoadContext load{file, job, header, attribute_text_mode};
    const LayoutReader& layout = layout_reader(info->layout);
    return layout.read(load, layout);
}
