#include "bench/bench_module.h"

#include <cstdio>
#include <cstdlib>
#include <string>

const ModuleLibrary& bench_module() {
    static ModuleLibrary* module = [] {
        auto* library = new ModuleLibrary;
        const char* path = std::getenv("QV_DDS_MODULE");
        std::string error;
        if (!library->open(path != nullptr ? path : QV_DDS_MODULE_PATH, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        return library;
    }();
    return *module;
}
