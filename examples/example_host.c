/* example_host: a host of the QV_DDS module in plain C99.
 *   example_host MODULE IN.dds OUT.pam OUT.dds
 * Loads the module file, checks its descriptor, loads IN.dds into an image of
 * its own, writes that image as a PAM file and saves it back as OUT.dds.
 * The contract it follows is written in plugin/module_descriptor.h and
 * plugin/image_sink.h. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "plugin/module_descriptor.h"

#ifdef _WIN32
#include <windows.h>
static const ModuleDescriptor* open_module(const char* path) {
    HMODULE library = LoadLibraryA(path);
    FARPROC symbol = library != NULL ? GetProcAddress(library, "_mod_descrip") : NULL;
    const ModuleDescriptor* descriptor;
    memcpy(&descriptor, &symbol, sizeof descriptor); /* a data symbol, handed out as a procedure */
    return descriptor;
}
#else
#include <dlfcn.h>
static const ModuleDescriptor* open_module(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    return library != NULL ? (const ModuleDescriptor*)dlsym(library, "_mod_descrip") : NULL;
}
#endif
/* The library stays loaded until the process ends: the rows point into it. */

static ModuleEntryFunction find_entry(const ModuleDescriptor* descriptor, const char* module_kind) {
    const ModuleEntry* row;
    for (row = descriptor->modules; row->module_kind != NULL; ++row)
        if (strcmp(row->module_kind, module_kind) == 0) return row->entry;
    return NULL;
}

static const uint32_t BYTES_PER_PIXEL[IMAGE_KIND_COUNT] = IMAGE_KIND_BYTES_PER_PIXEL;

/* The host's image, and the sink through which the loader fills it. */
typedef struct Image {
    int32_t kind;
    uint32_t width, height;
    size_t row_bytes;
    uint8_t* pixels; /* height rows of row_bytes, packed */
    uint8_t palette[256][4];
    ImageSink sink;
} Image;

static void image_set_size(void* user_data, uint32_t width, uint32_t height) {
    Image* image = (Image*)user_data;
    image->width = width;
    image->height = height;
    image->row_bytes = (size_t)width * BYTES_PER_PIXEL[image->kind];
    if (image->row_bytes != 0 && height != 0 && image->row_bytes <= SIZE_MAX / height)
        image->pixels = (uint8_t*)malloc(image->row_bytes * height);
}

/* No pixels (no memory, or a width of 0): refusing the row stops the load. */
static int32_t image_put_row(void* user_data, int32_t row, const void* pixels) {
    Image* image = (Image*)user_data;
    if (image->pixels == NULL || row < 0 || (uint32_t)row >= image->height) return 1;
    memcpy(image->pixels + (size_t)row * image->row_bytes, pixels, image->row_bytes);
    return 0;
}

static void image_set_palette_entry(void* user_data, uint32_t index, const uint8_t* entry) {
    if (index < 256) memcpy(((Image*)user_data)->palette[index], entry, 4);
}

/* The only attribute is the palette size, always 256. */
static void image_set_attribute(void* user_data, int32_t id, uintptr_t value, double number) {
    (void)user_data, (void)id, (void)value, (void)number;
}

/* The loader's status stands; a host could replace it here. */
static int32_t image_finish(void* user_data, int32_t status) {
    (void)user_data;
    return status;
}

static ImageSink* create_sink(void* user_data, int32_t kind) {
    Image* image = (Image*)user_data;
    const ImageSink sink = {.kind = kind,
                            .user_data = image,
                            .finish = image_finish,
                            .set_size = image_set_size,
                            .set_attribute = image_set_attribute,
                            .put_row = image_put_row,
                            .set_palette_entry = image_set_palette_entry};
    if (kind < 0 || kind >= IMAGE_KIND_COUNT) return NULL; /* null refuses the load */
    image->kind = kind;
    image->sink = sink;
    return &image->sink;
}

static void release_sink(void* user_data, ImageSink* sink) { (void)user_data, (void)sink; }

/* PAM: bytes as they are, indices through the palette, floats clamped to 16 bits. */
static int write_pam(const Image* image, const char* path) {
    static const char* const TUPLE_TYPES[IMAGE_KIND_COUNT] = {"RGB", "GRAYSCALE", "RGB",      "GRAYSCALE",
                                                              "RGB", "RGB_ALPHA", "RGB_ALPHA"};
    static const unsigned DEPTHS[IMAGE_KIND_COUNT] = {3, 1, 3, 1, 3, 4, 4};
    const int floats = image->kind == KIND_MONO_F32 || image->kind == KIND_RGB_F32 || image->kind == KIND_RGBA_F32;
    const size_t count = (size_t)image->width * image->height;
    FILE* file = fopen(path, "wb");
    size_t i;
    if (file == NULL) return 0;
    fprintf(file, "P7\nWIDTH %u\nHEIGHT %u\nDEPTH %u\nMAXVAL %u\nTUPLTYPE %s\nENDHDR\n", (unsigned)image->width,
            (unsigned)image->height, DEPTHS[image->kind], floats ? 65535u : 255u, TUPLE_TYPES[image->kind]);
    if (image->kind == KIND_INDEXED8) {
        for (i = 0; i < count; ++i) fwrite(image->palette[image->pixels[i]], 1, 3, file);
    } else if (floats) {
        for (i = 0; i < count * DEPTHS[image->kind]; ++i) {
            float value;
            unsigned sample;
            memcpy(&value, image->pixels + 4 * i, 4);
            sample = value > 0.0f ? value < 1.0f ? (unsigned)(value * 65535.0f + 0.5f) : 65535u : 0u;
            fputc((int)(sample >> 8), file);
            fputc((int)(sample & 0xff), file);
        }
    } else {
        fwrite(image->pixels, 1, count * BYTES_PER_PIXEL[image->kind], file);
    }
    return fclose(file) == 0;
}

/* Saving: the saver lends its sink for this one call; the rows go in its kind. */
static intptr_t export_image(void* user_data, ImageSink* sink, intptr_t zero) {
    const Image* image = (const Image*)user_data;
    uint32_t i;
    (void)zero;
    sink->set_size(sink->user_data, image->width, image->height);
    if (image->kind == KIND_INDEXED8)
        for (i = 0; i < 256; ++i) sink->set_palette_entry(sink->user_data, i, image->palette[i]);
    for (i = 0; i < image->height; ++i)
        if (sink->put_row(sink->user_data, (int32_t)i, image->pixels + (size_t)i * image->row_bytes) != 0)
            break; /* the saver has failed; the job's status will say so */
    return 0;
}

int main(int argc, char** argv) {
    static Image image; /* zeroed */
    const ModuleDescriptor* descriptor;
    ModuleEntryFunction loader, saver;
    if (argc != 5) {
        fprintf(stderr, "usage: example_host MODULE IN.dds OUT.pam OUT.dds\n");
        return 2;
    }
    descriptor = open_module(argv[1]);
    if (!module_descriptor_is_valid(descriptor)) {
        fprintf(stderr, "%s: not a module of this kind\n", argv[1]);
        return 2;
    }
    loader = find_entry(descriptor, MODULE_KIND_LOADER);
    saver = find_entry(descriptor, MODULE_KIND_SAVER);
    if (loader == NULL || saver == NULL) {
        fprintf(stderr, "%s: no loader or no saver\n", argv[1]);
        return 2;
    }
    descriptor->init();

    LoadJob load = {
        .user_data = &image, .file_name = argv[2], .create_sink = create_sink, .release_sink = release_sink};
    if (loader(CMD_RUN, 0, &load) != 0 || load.status != STATUS_OK || image.pixels == NULL) {
        fprintf(stderr, "%s: not loaded, status %d\n", argv[2], (int)load.status);
        return 1;
    }
    printf("%s: %ux%u, kind %d\n", argv[2], (unsigned)image.width, (unsigned)image.height, (int)image.kind);
    if (!write_pam(&image, argv[3])) {
        fprintf(stderr, "%s: cannot write\n", argv[3]);
        return 1;
    }

    SaveJob save = {.user_data = &image, .kind = image.kind, .file_name = argv[4], .export_image = export_image};
    if (saver(CMD_RUN, 0, &save) != 0 || save.status != STATUS_OK) {
        fprintf(stderr, "%s: not saved, status %d\n", argv[4], (int)save.status);
        return 1;
    }
    descriptor->fini();
    free(image.pixels);
    return 0;
}
