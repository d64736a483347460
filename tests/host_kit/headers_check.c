/* Compiled as C and as C++ in every language mode a host may use: the two
 * host-facing headers together, their layout checks, and the values a host
 * relies on, checked with the headers' own macro. */
#include "plugin/module_descriptor.h"
#include "plugin/image_sink.h" /* a second inclusion is harmless */

QV_DDS_LAYOUT_ASSERT(STATUS_OK == 0 && STATUS_UNSUPPORTED == 1 && STATUS_READ_ERROR == 2, statuses);
QV_DDS_LAYOUT_ASSERT(STATUS_FAILED == 99, status_failed);
QV_DDS_LAYOUT_ASSERT(CMD_RUN == 2 && CMD_RUN_TEXT == 3, commands);
QV_DDS_LAYOUT_ASSERT(KIND_RGB8 == 0 && KIND_MONO8 == 1 && KIND_INDEXED8 == 2 && KIND_MONO_F32 == 3, kinds_0_3);
QV_DDS_LAYOUT_ASSERT(KIND_RGB_F32 == 4 && KIND_RGBA8 == 5 && KIND_RGBA_F32 == 6, kinds_4_6);
QV_DDS_LAYOUT_ASSERT(IMAGE_KIND_COUNT == 7 && ATTR_PALETTE_SIZE == 2, counts);
QV_DDS_LAYOUT_ASSERT(MODULE_MAGIC == 0x04121994u && MODULE_WORD1 == 3 && MODULE_WORD2 == 0x300, descriptor_words);
QV_DDS_LAYOUT_ASSERT(MODULE_WORD3 == 0, descriptor_word3);
QV_DDS_LAYOUT_ASSERT(sizeof(JobStatus) == 4 && sizeof(ImageKind) == 4 && sizeof(Command) == 4, enum_sizes);

static const uint32_t bytes_per_pixel[IMAGE_KIND_COUNT] = IMAGE_KIND_BYTES_PER_PIXEL;
QV_DDS_LAYOUT_ASSERT(sizeof(bytes_per_pixel) == IMAGE_KIND_COUNT * sizeof(uint32_t), bytes_per_pixel_rows);

/* Every record and function type by its plain name, as a host writes them. */
static int32_t check_put_row(void* user_data, int32_t row, const void* pixels) {
    (void)user_data;
    (void)pixels;
    return row == 0 ? (int32_t)STATUS_OK : (int32_t)bytes_per_pixel[KIND_RGBA_F32];
}

int32_t qv_dds_headers_check(const ModuleDescriptor* descriptor, LoadJob* load, SaveJob* save) {
    ImageSink sink;
    const ModuleEntry* row = descriptor->modules;
    ModuleEntryFunction entry = row->entry;
    ModuleInitFunction init = descriptor->init;
    ModuleFiniFunction fini = descriptor->fini;
    JobStatus status = STATUS_OK;
    ImageKind kind = KIND_RGBA8;
    Command command = CMD_RUN;
    sink.kind = kind;
    sink.user_data = NULL;
    sink.put_row = check_put_row;
    (void)init;
    (void)fini;
    (void)save;
    return entry(command, 0, load) + sink.put_row(sink.user_data, 0, NULL) + (int32_t)status;
}

#ifdef QV_DDS_CHECK_MUST_FAIL
QV_DDS_LAYOUT_ASSERT(sizeof(ImageSink) == 57, a_false_check);
#endif
