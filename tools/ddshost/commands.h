// The four commands of ddshost. Each returns the process exit status:
// 0 when every file was handled, 1 when any file failed, 2 for bad usage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/ddshost/picture_files.h"
#include "tools/host/module_library.h"

struct CommandOptions {
    std::vector<std::string> files;
    std::string output;        // -o
    std::string directory;     // -d
    bool keep_floats = false;  // --float
    bool raw = false;          // --raw
    PngEffort png = PngEffort::fast;  // --png fast|small
    int32_t kind = -1;         // --kind
    std::string order = "in";  // --order in|reverse|shuffle
    uint32_t seed = 1;         // --seed, for --order shuffle
    std::string module_path;
};

int run_info(const ModuleLibrary& module, const CommandOptions& options);
int run_load(const ModuleLibrary& module, const CommandOptions& options);
int run_save(const ModuleLibrary& module, const CommandOptions& options);
int run_gallery(const ModuleLibrary& module, const CommandOptions& options);
