// The commands of ddshost. Each returns the process exit status: 0 when
// every file was handled, 1 when any file, or the file system, refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/ddshost/picture_files.h"
#include "tools/host/module_library.h"

enum class RowOrder { in, reverse, shuffle };

struct CommandOptions {
    std::vector<std::string> files;
    std::string output;               // -o
    std::string directory;            // -d
    bool keep_floats = false;         // --float
    bool raw = false;                 // --raw
    PngEffort png = PngEffort::fast;  // --png fast|small
    int32_t kind = -1;                // --kind
    RowOrder order = RowOrder::in;    // --order in|reverse|shuffle
    bool seed_given = false;
    uint32_t seed = 1;  // --seed, for --order shuffle
    std::string module_path;
};

int run_info(const ModuleLibrary& module, const CommandOptions& options);
int run_load(const ModuleLibrary& module, const CommandOptions& options);
int run_save(const ModuleLibrary& module, const CommandOptions& options);
int run_gallery(const ModuleLibrary& module, const CommandOptions& options);
// Needs no module: each file's header by field, as the host-side tables name it.
int run_header(const ModuleLibrary& module, const CommandOptions& options);
// Needs no module: what the host-side tables say the loader reads and the saver writes.
int run_formats(const ModuleLibrary& module, const CommandOptions& options);
