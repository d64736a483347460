// Everything a host sees of the module: the exported descriptor, its module
// table, the two entry functions, their job records, command and status codes.
//
// Entry contract (both entries): a command other than CMD_RUN or CMD_RUN_TEXT
// returns 1 and touches nothing. For those two the job is carried out, its
// outcome left in job->status, and the entry returns 0 whatever the outcome.
// host_arg has no meaning for the module. Nothing is ever thrown across.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/image_sink.h"

enum JobStatus : int32_t {
    STATUS_OK = 0,
    STATUS_UNSUPPORTED = 1,  // loader: bad name, short or foreign header, unknown layout
    STATUS_READ_ERROR = 2,   // loader: open failed, or pixel data ended early
    STATUS_FAILED = 99,      // allocation, host refusal, palette, or any saver failure
};

enum Command : int32_t {
    CMD_RUN = 2,
    CMD_RUN_TEXT = 3,  // as CMD_RUN, but the loader sends attribute values as text
};

struct LoadJob {
    void* user_data;
    int32_t status;
    uint32_t unused_12;
    const char* file_name;
    uint64_t unused_24;
    ImageSink* (*create_sink)(void* user_data, int32_t kind);  // null: no sink
    void (*release_sink)(void* user_data, ImageSink* sink);
};

struct SaveJob {
    void* user_data;
    int32_t status;  // written once, when the save is over
    int32_t kind;    // an ImageKind, read as signed
    const char* file_name;
    uint64_t unused_24;
    // Called once; the host pushes its image into the sink from inside. The
    // third argument is always 0.
    intptr_t (*export_image)(void* user_data, ImageSink* sink, intptr_t zero);
};

using ModuleEntryFunction = int32_t (*)(int32_t command, intptr_t host_arg, void* job);
using ModuleInitFunction = intptr_t (*)();
using ModuleFiniFunction = void (*)();

struct ModuleEntry {
    const char* module_kind;
    const char* module_name;
    ModuleEntryFunction entry;
    uint64_t reserved;
};

struct ModuleDescriptor {
    uint32_t magic;
    uint32_t word1;
    uint32_t word2;
    uint32_t word3;
    ModuleInitFunction init;
    ModuleFiniFunction fini;
    const ModuleEntry* modules;  // ended by an all-zero row
};

inline constexpr uint32_t MODULE_MAGIC = 0x04121994;
inline constexpr uint32_t MODULE_WORD1 = 3;
inline constexpr uint32_t MODULE_WORD2 = 0x300;
inline constexpr uint32_t MODULE_WORD3 = 0;

static_assert(sizeof(LoadJob) == 48);
static_assert(offsetof(LoadJob, user_data) == 0);
static_assert(offsetof(LoadJob, status) == 8);
static_assert(offsetof(LoadJob, file_name) == 16);
static_assert(offsetof(LoadJob, create_sink) == 32);
static_assert(offsetof(LoadJob, release_sink) == 40);

static_assert(sizeof(SaveJob) == 40);
static_assert(offsetof(SaveJob, user_data) == 0);
static_assert(offsetof(SaveJob, status) == 8);
static_assert(offsetof(SaveJob, kind) == 12);
static_assert(offsetof(SaveJob, file_name) == 16);
static_assert(offsetof(SaveJob, export_image) == 32);

static_assert(sizeof(ModuleEntry) == 32);
static_assert(offsetof(ModuleEntry, module_kind) == 0);
static_assert(offsetof(ModuleEntry, module_name) == 8);
static_assert(offsetof(ModuleEntry, entry) == 16);
static_assert(offsetof(ModuleEntry, reserved) == 24);

static_assert(sizeof(ModuleDescriptor) == 40);
static_assert(offsetof(ModuleDescriptor, magic) == 0);
static_assert(offsetof(ModuleDescriptor, word1) == 4);
static_assert(offsetof(ModuleDescriptor, word2) == 8);
static_assert(offsetof(ModuleDescriptor, word3) == 12);
static_assert(offsetof(ModuleDescriptor, init) == 16);
static_assert(offsetof(ModuleDescriptor, fini) == 24);
static_assert(offsetof(ModuleDescriptor, modules) == 32);

// Defined by loader/ and saver/; named here so the module table can point at them.
int32_t loader_entry(int32_t command, intptr_t host_arg, void* job);
int32_t saver_entry(int32_t command, intptr_t host_arg, void* job);

inline constexpr bool is_handled_command(int32_t command) {
    return command == CMD_RUN || command == CMD_RUN_TEXT;
}
