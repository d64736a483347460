#include "saver/saver.h"

namespace {

void set_common_header(DdsHeader& header) {
    header.magic = DDS_MAGIC;
    // The size field leaves out the 4-byte magic before it: 128 - 4 = 124.
    header.dwSize = DDS_HEADER_SIZE - 4;
    header.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    header.ddspf.dwSize = sizeof(DdsPixelFormat);
    header.dwCaps = DDSCAPS_TEXTURE;
}

void apply_kind_format(DdsWriter& writer, const KindFormat& format) {
    writer.header.ddspf = format.pixel_format;
    writer.header.dwFlags |= format.extra_flags;
    writer.header.dwCaps |= format.extra_caps;
    writer.header.dwPitchOrLinearSize = format.pitch_or_linear_size;
    writer.format = &format;
}

}  // namespace

int32_t saver_entry(int32_t command, intptr_t /*host_arg*/, void* job_record) {
    if (!is_handled_command(command)) return 1;
    SaveJob& job = *static_cast<SaveJob*>(job_record);

    DdsWriter writer;
    set_common_header(writer.header);
    // Checked before the open, so a bad kind leaves any existing file alone.
    const KindFormat* format = kind_format(job.kind);
    if (format == nullptr) {
        job.status = STATUS_FAILED;
        return 0;
    }
    apply_kind_format(writer, *format);

    FileStream file;
    if (job.file_name == nullptr || !file.open(job.file_name, FileStream::Mode::write)) {
        job.status = STATUS_FAILED;
        return 0;
    }
    writer.file = &file;
    // Entries the host never sets are stored as opaque black.
    if (format->layout == PixelLayout::P8) {
        for (uint32_t i = 3; i < DDS_PALETTE_SIZE; i += 4) writer.palette[i] = 255;
    }

    ImageSink sink{job.kind,        0,
                   &writer,         writer_finish,
                   writer_set_size, writer_set_attribute,
                   writer_put_row,  writer_set_palette_entry};
    // A save converts only inside put_row, which takes the module's
    // floating-point environment for itself; out here the host's stays.
    if (job.export_image != nullptr) job.export_image(job.user_data, &sink, 0);

    writer_complete_file(writer);
    // Buffered bytes can still fail to reach the disk here.
    if (!file.close()) writer.status = STATUS_FAILED;
    writer.converted_row.reset();
    job.status = writer.status;
    return 0;
}
