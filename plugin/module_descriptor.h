/* Everything a host sees of the module: the exported descriptor, its module
 * table, the entry functions, their job records, command and status codes.
 * The image itself travels through an ImageSink (plugin/image_sink.h).
 *
 * Plain C (C99 and C++98 onward); fixed 64-bit layouts, checked below.
 *
 * A host's steps:
 *   1. Load the module file (QV_DDS.p: LoadLibrary, or dlopen on Linux) and
 *      look up the data symbol `_mod_descrip`, a ModuleDescriptor; it is the
 *      only export. Loading and unloading run no code of the module.
 *   2. Check magic and word1..word3 against the MODULE_ values.
 *   3. init and fini may be called when and as often as the host likes
 *      (init returns 1, fini does nothing); the entries do not need them.
 *   4. Walk `modules` up to the row whose module_kind is null and pick rows
 *      by module_kind: "ImageLoader" (named "QV_DDSLoader") and
 *      "ImageSaver" (named "QV_DDS(.dds)"). The descriptor, the rows and their
 *      strings are constant data of the library: they stay valid, unchanged,
 *      until the host unloads it.
 *   5. Call a row's entry with CMD_RUN and a job record per file.
 *
 * Entry contract, both entries: entry(command, host_arg, job).
 *   - A command other than CMD_RUN or CMD_RUN_TEXT returns 1 at once; the job
 *     is neither read nor written.
 *   - For those two the job is carried out, its outcome left in job->status,
 *     and the entry returns 0 whatever the outcome.
 *   - host_arg means nothing to the module. Nothing is thrown across.
 *   - The host owns the job, its sinks and the file name. Whatever the module
 *     allocates or opens is released before the entry returns.
 *
 * Threads: the module starts no threads and takes no locks; every call,
 * sink calls included, runs on the thread that called the entry. Each call
 * keeps its state to itself, so loads and saves may run on several threads
 * at once, each with its own job and sink.
 *
 * Floating-point state: the host may call with any MXCSR (rounding
 * direction, flush-to-zero, denormals-are-zero, exceptions unmasked). The
 * module does its arithmetic with its own (round to nearest, every exception
 * masked, no flushing), so the pixels and files are the same under every
 * state and nothing traps; the host's MXCSR, status flags included, is in
 * force in every call the module makes into the host and when an entry or a
 * saver sink function returns. The x87 state is not used.
 *
 * Signals: on Linux a save onto a pipe or socket whose reader has gone fails
 * with STATUS_FAILED instead of raising SIGPIPE; the calling thread's signal
 * mask and pending signals are left as they were. */
#ifndef QV_DDS_MODULE_DESCRIPTOR_H
#define QV_DDS_MODULE_DESCRIPTOR_H

#include <stddef.h>
#include <stdint.h>

#include "plugin/image_sink.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The value left in a job's status; a 32-bit integer. */
typedef enum JobStatus {
    STATUS_OK = 0,
    /* Loader: name shorter than 5 characters or not ending in ".dds" (any
     * case), header shorter than 128 bytes, no "DDS " magic, a layout it does
     * not read. No sink was asked for. */
    STATUS_UNSUPPORTED = 1,
    /* Loader: the file cannot be opened, or its pixel data ends early. */
    STATUS_READ_ERROR = 2,
    /* Loader: out of memory, create_sink gave null, put_row refused a row, a
     * bad or short palette. Saver: kind outside 0..6, the file cannot be
     * created, a row before a non-zero width, a failed write or seek,
     * finish(non-zero), rows still missing when export_image returns. */
    STATUS_FAILED = 99
    /* Once the loader has a sink, the job keeps whatever finish returns. */
} JobStatus;

/* The first argument of both entries. */
typedef enum Command {
    CMD_RUN = 2,     /* carry out the job */
    CMD_RUN_TEXT = 3 /* as CMD_RUN, but the loader sends attribute values as text */
} Command;

/* LoadJob: one load, passed to the loader's entry. The loader reads only the
 * named fields and writes only `status`. Calls, all within the entry call:
 * create_sink at most once, then the sink's calls (image_sink.h), then
 * release_sink once, after finish. No sink is asked for when the load fails
 * first: a refused name or header, a file that cannot be opened, a bad or
 * short palette, no memory for the row buffer. */
typedef struct LoadJob {
    void* user_data;    /* the host's; first argument of both functions */
    int32_t status;     /* a JobStatus; set to STATUS_OK at the start */
    uint32_t unused_12; /* not read */
    /* NUL-terminated path, opened for binary reading. The bytes go to the C
     * runtime's fopen unchanged, so they are a name in the encoding fopen
     * takes: on Windows the process's ANSI code page (UTF-8 in a process
     * that runs with the UTF-8 code page), on Linux the file system's bytes.
     * The module converts nothing. */
    const char* file_name;
    uint64_t unused_24; /* not read */
    /* A sink for an image of `kind` (an ImageKind); null refuses the load
     * (STATUS_FAILED, nothing else is called). Both functions, and every
     * function of the sink, must be set: the loader calls them unchecked. */
    ImageSink* (*create_sink)(void* user_data, int32_t kind);
    /* Takes the sink back; the module keeps no pointer into it. */
    void (*release_sink)(void* user_data, ImageSink* sink);
} LoadJob;

/* SaveJob: one save, passed to the saver's entry. The saver reads only the
 * named fields and writes `status` once, when the save is over (it is not
 * reset at the start, and holds the host's value during export_image). */
typedef struct SaveJob {
    void* user_data; /* the host's; first argument of export_image */
    int32_t status;  /* a JobStatus */
    int32_t kind;    /* the ImageKind to save, read as signed */
    /* NUL-terminated path, created or truncated; bytes handed to fopen
     * unchanged, in the same encoding as LoadJob.file_name. */
    const char* file_name;
    uint64_t unused_24; /* not read */
    /* Called once, after the file is open (not at all when kind is bad or
     * the file cannot be created). From inside, the host pushes its image
     * into the saver's sink, as image_sink.h says; the sink is valid until
     * this returns, and returning ends the save (the file is closed then,
     * with or without a call of the sink's finish). The third argument is
     * always 0; the result is not used. Null pushes nothing: the file is
     * left empty and the save fails. A failed save leaves what was written
     * so far on disk. */
    intptr_t (*export_image)(void* user_data, ImageSink* sink, intptr_t zero);
} SaveJob;

/* A row's entry: (command, host_arg, pointer to a LoadJob or SaveJob). */
typedef int32_t (*ModuleEntryFunction)(int32_t command, intptr_t host_arg, void* job);
typedef intptr_t (*ModuleInitFunction)(void);
typedef void (*ModuleFiniFunction)(void);

/* One row of the module table; the table ends with an all-zero row. */
typedef struct ModuleEntry {
    const char* module_kind; /* "ImageLoader" or "ImageSaver"; null ends the table */
    const char* module_name; /* "QV_DDSLoader" or "QV_DDS(.dds)" */
    ModuleEntryFunction entry;
    uint64_t reserved; /* 0 */
} ModuleEntry;

/* The exported `_mod_descrip`. Its values are fixed when the module is built
 * and no code of the module reads or writes it. */
typedef struct ModuleDescriptor {
    uint32_t magic; /* MODULE_MAGIC */
    uint32_t word1; /* MODULE_WORD1 */
    uint32_t word2; /* MODULE_WORD2 */
    uint32_t word3; /* MODULE_WORD3 */
    ModuleInitFunction init;
    ModuleFiniFunction fini;
    const ModuleEntry* modules; /* ended by an all-zero row */
} ModuleDescriptor;

#define MODULE_MAGIC 0x04121994u
#define MODULE_WORD1 3u
#define MODULE_WORD2 0x300u
#define MODULE_WORD3 0u

/* The module kinds of the table's rows and the names they carry (step 4). */
#define MODULE_KIND_LOADER "ImageLoader"
#define MODULE_KIND_SAVER "ImageSaver"
#define MODULE_NAME_LOADER "QV_DDSLoader"
#define MODULE_NAME_SAVER "QV_DDS(.dds)"

/* Nonzero for a name the loader opens: at least 5 bytes, ending in ".dds"
 * with its letters in any case. Any other name, null included, gives
 * STATUS_UNSUPPORTED with no file opened and no sink asked for. */
static inline int module_loader_takes_name(const char* name) {
    size_t length = 0;
    if (name == NULL) return 0;
    while (name[length] != '\0') ++length;
    if (length < 5) return 0;
    name += length - 4;
    return name[0] == '.' && (name[1] | 0x20) == 'd' && (name[2] | 0x20) == 'd' && (name[3] | 0x20) == 's';
}

/* Step 2: nonzero when `descriptor` is not null and carries the magic and
 * words above. */
static inline int module_descriptor_is_valid(const ModuleDescriptor* descriptor) {
    return descriptor != NULL && descriptor->magic == MODULE_MAGIC && descriptor->word1 == MODULE_WORD1 &&
           descriptor->word2 == MODULE_WORD2 && descriptor->word3 == MODULE_WORD3;
}

QV_DDS_LAYOUT_ASSERT(sizeof(LoadJob) == 48, LoadJob_size);
QV_DDS_LAYOUT_ASSERT(offsetof(LoadJob, user_data) == 0, LoadJob_user_data);
QV_DDS_LAYOUT_ASSERT(offsetof(LoadJob, status) == 8, LoadJob_status);
QV_DDS_LAYOUT_ASSERT(offsetof(LoadJob, file_name) == 16, LoadJob_file_name);
QV_DDS_LAYOUT_ASSERT(offsetof(LoadJob, create_sink) == 32, LoadJob_create_sink);
QV_DDS_LAYOUT_ASSERT(offsetof(LoadJob, release_sink) == 40, LoadJob_release_sink);

QV_DDS_LAYOUT_ASSERT(sizeof(SaveJob) == 40, SaveJob_size);
QV_DDS_LAYOUT_ASSERT(offsetof(SaveJob, user_data) == 0, SaveJob_user_data);
QV_DDS_LAYOUT_ASSERT(offsetof(SaveJob, status) == 8, SaveJob_status);
QV_DDS_LAYOUT_ASSERT(offsetof(SaveJob, kind) == 12, SaveJob_kind);
QV_DDS_LAYOUT_ASSERT(offsetof(SaveJob, file_name) == 16, SaveJob_file_name);
QV_DDS_LAYOUT_ASSERT(offsetof(SaveJob, export_image) == 32, SaveJob_export_image);

QV_DDS_LAYOUT_ASSERT(sizeof(ModuleEntry) == 32, ModuleEntry_size);
QV_DDS_LAYOUT_ASSERT(offsetof(ModuleEntry, module_kind) == 0, ModuleEntry_module_kind);
QV_DDS_LAYOUT_ASSERT(offsetof(ModuleEntry, module_name) == 8, ModuleEntry_module_name);
QV_DDS_LAYOUT_ASSERT(offsetof(ModuleEntry, entry) == 16, ModuleEntry_entry);
QV_DDS_LAYOUT_ASSERT(offsetof(ModuleEntry, reserved) == 24, ModuleEntry_reserved);

QV_DDS_LAYOUT_ASSERT(sizeof(ModuleDescriptor) == 40, ModuleDescriptor_size);
QV_DDS_LAYOUT_ASSERT(offsetof(ModuleDescriptor, magic) == 0, ModuleDescriptor_magic);
QV_DDS_LAYOUT_ASSERT(offsetof(ModuleDescriptor, word1) == 4, ModuleDescriptor_word1);
QV_DDS_LAYOUT_ASSERT(offsetof(ModuleDescriptor, word2) == 8, ModuleDescriptor_word2);
QV_DDS_LAYOUT_ASSERT(offsetof(ModuleDescriptor, word3) == 12, ModuleDescriptor_word3);
QV_DDS_LAYOUT_ASSERT(offsetof(ModuleDescriptor, init) == 16, ModuleDescriptor_init);
QV_DDS_LAYOUT_ASSERT(offsetof(ModuleDescriptor, fini) == 24, ModuleDescriptor_fini);
QV_DDS_LAYOUT_ASSERT(offsetof(ModuleDescriptor, modules) == 32, ModuleDescriptor_modules);

#ifdef __cplusplus
}
#endif

#endif
