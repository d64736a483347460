// Loads a module file at run time exactly as a host does: open the library,
// find _mod_descrip, and reach the entries through its module table.
#pragma once

#include <string>

#include "plugin/module_descriptor.h"

class ModuleLibrary {
public:
    ModuleLibrary() = default;
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;
    ~ModuleLibrary();

    // False with a reason in `error` when the file does not load or lacks the
    // descriptor, or its table names no loader or no saver.
    bool open(const std::string& path, std::string& error);

    const ModuleDescriptor* descriptor() const { return descriptor_; }
    ModuleEntryFunction loader() const { return loader_; }
    ModuleEntryFunction saver() const { return saver_; }
    // Another exported symbol, for test variants of the module; null when absent.
    void* symbol(const char* name) const;

private:
    void* handle_ = nullptr;
    const ModuleDescriptor* descriptor_ = nullptr;
    ModuleEntryFunction loader_ = nullptr;
    ModuleEntryFunction saver_ = nullptr;
};

// "cannot load PATH: No such file or directory" when the module file named
// as `open` names it cannot be opened at all; empty when it can.
std::string missing_module(const std::string& path);

// The module under test, loaded once per process as above: the file that the
// environment variable QV_DDS_MODULE names, else `built_path`. Prints the
// reason and aborts when it does not load. Tests, benchmarks and fuzz targets.
const ModuleLibrary& module_under_test(const char* built_path);
