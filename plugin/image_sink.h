/* The one record through which an image crosses the host boundary, and the
 * seven pixel layouts a host image can have. Both directions use it: the host
 * lends one to the loader, the saver lends one to the host.
 *
 * Plain C (C99 and C++98 onward); the records are fixed 64-bit layouts,
 * little-endian, checked below in every language mode. */
#ifndef QV_DDS_IMAGE_SINK_H
#define QV_DDS_IMAGE_SINK_H

#include <stddef.h>
#include <stdint.h>

/* QV_DDS_LAYOUT_ASSERT(condition, name): a compile-time check at file scope,
 * whatever the language mode; `name` must be unique in the program. */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600))
#define QV_DDS_LAYOUT_ASSERT(condition, name) static_assert(condition, #name)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define QV_DDS_LAYOUT_ASSERT(condition, name) _Static_assert(condition, #name)
#else
#define QV_DDS_LAYOUT_ASSERT(condition, name) typedef char qv_dds_layout_##name[(condition) ? 1 : -1]
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The pixel layout of a host image; one layout per kind, the same for loading
 * and saving. Channels lie at increasing addresses in the order named. Bytes
 * use 0..255; floats are 32-bit IEEE, unclamped (loaded integer channels
 * arrive as 0.0..1.0, loaded 32-bit floats bit for bit, NaN and all). */
typedef enum ImageKind {
    KIND_RGB8 = 0, /* R, G, B bytes */
    /* One byte, one channel: D3DFMT_L8 (luminance) and D3DFMT_A8 (alpha)
     * both load as this, and nothing in the load tells which; saved as
     * D3DFMT_A8. */
    KIND_MONO8 = 1,
    KIND_INDEXED8 = 2, /* index into a 256-entry palette */
    KIND_MONO_F32 = 3, /* one float */
    KIND_RGB_F32 = 4,  /* R, G, B floats */
    KIND_RGBA8 = 5,    /* R, G, B, A bytes */
    KIND_RGBA_F32 = 6  /* R, G, B, A floats */
} ImageKind;

#define IMAGE_KIND_COUNT 7

/* Bytes of one pixel, indexed by kind, as an initialiser:
 *   static const uint32_t bytes[IMAGE_KIND_COUNT] = IMAGE_KIND_BYTES_PER_PIXEL;
 * A row is width times this, packed: there is no stride or padding. */
/* clang-format off */
#define IMAGE_KIND_BYTES_PER_PIXEL {3, 1, 1, 4, 12, 4, 16}
/* clang-format on */

/* The only attribute id in use: the number of palette entries (always 256). */
#define ATTR_PALETTE_SIZE 2

/* ImageSink: whoever receives the image owns the sink; whoever delivers it
 * calls the functions, each with the sink's user_data first. All calls are
 * synchronous, on the thread that called the module's entry. Row 0 is the
 * top row; pointers passed in are valid during the call only: copy them.
 * Every function pointer of a sink the host lends must be set, whatever the
 * kind: the loader calls them without a null check.
 *
 * Loading (the host's sink, asked for with LoadJob.create_sink; the loader
 * never reads `kind`). Calls in this order:
 *   1. set_size(width, height) once; values from the file, 0 is possible.
 *   2. KIND_INDEXED8 only: set_attribute(ATTR_PALETTE_SIZE, 256) once, then
 *      set_palette_entry(i, entry) for i = 0, 1, ... 255 in order, each entry
 *      4 bytes R, G, B, A (A is 255 on this path). Only a D3DFMT_P8 file whose
 *      256 entries all have alpha 255 takes this path: D3DFMT_A8P8, and a P8
 *      file with any other alpha in its palette (used or not), arrive as
 *      KIND_RGBA8 with the palette applied and no palette calls.
 *   3. put_row(row, pixels) for rows 0, 1, ... height - 1 in order, each at
 *      most once. Return 0 to accept; anything else refuses the row and stops
 *      the load (finish then gets STATUS_FAILED). Delivery also stops at a row
 *      the file cannot supply (STATUS_READ_ERROR). A width-0 file gives
 *      height calls with empty rows.
 *   4. finish(status) once, always: STATUS_OK, STATUS_READ_ERROR or
 *      STATUS_FAILED. What it returns becomes LoadJob.status, whatever it is.
 *   Then LoadJob.release_sink gives the sink back; the module keeps nothing.
 *
 * Saving (the saver's sink, lent during SaveJob.export_image only; `kind` is
 * the SaveJob's kind, the layout rows must come in). From export_image:
 *   1. set_size(width, height) once, before the first row. A width of 0, or
 *      a row before set_size, fails the save.
 *   2. KIND_INDEXED8 only: set_palette_entry for the entries in use, before
 *      the first row (which writes header and palette; later entries are
 *      lost). Exactly 3 bytes of an entry are read, R, G, B (an entry of 4,
 *      as the loader sends them, does too; its fourth byte is not read, and
 *      the file stores 255 there). Entries never set are black; an index
 *      past 255, and entries for other kinds, are ignored.
 *   3. put_row(row, pixels) for every row 0 .. height - 1, in any order.
 *      Returns 0 when written, else STATUS_FAILED; after a failure every call
 *      returns it and writes nothing. Each row is written at its place at
 *      once; a gap before it is filled with copies of it, which the missing
 *      rows overwrite when they come. A row given again replaces the earlier
 *      one. A row at or beyond the height is written as well, past the rows
 *      the header counts (with copies in any gap); the header keeps its
 *      height, and the loader reads only that many rows. A negative row, or
 *      2147483647, fails the save.
 *   The save succeeds when the file holds at least the header's height of
 *   rows (height 0: set_size alone). That counts the gap copies: a row never
 *   given below the highest row written holds a copy and is not noticed;
 *   rows missing at the end fail the save.
 *   May call: finish(0) to read the status so far; finish(non-zero) to fail
 *   the save (returns STATUS_FAILED); set_attribute at any time (ignored).
 *   A save need not end with finish: in a load finish ends the delivery, in
 *   a save it only asks (rows may follow finish(0)). The save ends when
 *   export_image returns. */
typedef struct ImageSink {
    int32_t kind;      /* an ImageKind */
    uint32_t unused_4; /* neither set nor read by the module */
    void* user_data;   /* the owner's; first argument of every function */
    /* Loading: ends the delivery; `status` is the loader's so far, the
     * result the status to keep. Saving: optional, and ends nothing. */
    int32_t (*finish)(void* user_data, int32_t status);
    /* Image size in pixels. */
    void (*set_size)(void* user_data, uint32_t width, uint32_t height);
    /* One attribute. Loaded with CMD_RUN: `value` is the integer and `number`
     * 0.0. With CMD_RUN_TEXT: `value` points to NUL-terminated decimal text
     * ("256"), valid during the call, and `number` means nothing. */
    void (*set_attribute)(void* user_data, int32_t id, uintptr_t value, double number);
    /* One row of width * bytes-per-pixel bytes, read-only; 0 accepts. */
    int32_t (*put_row)(void* user_data, int32_t row, const void* pixels);
    /* Palette entry `index` (0..255): from the loader 4 bytes R, G, B, A;
     * into the saver R, G, B, the only bytes it reads. */
    void (*set_palette_entry)(void* user_data, uint32_t index, const uint8_t* entry);
} ImageSink;

QV_DDS_LAYOUT_ASSERT(sizeof(void*) == 8, pointers_are_64_bits);
QV_DDS_LAYOUT_ASSERT(sizeof(double) == 8, double_is_64_bits);
QV_DDS_LAYOUT_ASSERT(sizeof(ImageSink) == 56, ImageSink_size);
QV_DDS_LAYOUT_ASSERT(offsetof(ImageSink, kind) == 0, ImageSink_kind);
QV_DDS_LAYOUT_ASSERT(offsetof(ImageSink, user_data) == 8, ImageSink_user_data);
QV_DDS_LAYOUT_ASSERT(offsetof(ImageSink, finish) == 16, ImageSink_finish);
QV_DDS_LAYOUT_ASSERT(offsetof(ImageSink, set_size) == 24, ImageSink_set_size);
QV_DDS_LAYOUT_ASSERT(offsetof(ImageSink, set_attribute) == 32, ImageSink_set_attribute);
QV_DDS_LAYOUT_ASSERT(offsetof(ImageSink, put_row) == 40, ImageSink_put_row);
QV_DDS_LAYOUT_ASSERT(offsetof(ImageSink, set_palette_entry) == 48, ImageSink_set_palette_entry);

#ifdef __cplusplus
}
#endif

#endif
