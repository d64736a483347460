#include "tools/host/module_library.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#if defined(_WIN32)
void* open_library(const std::string& path) { return LoadLibraryA(path.c_str()); }
void* find_symbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void close_library(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
std::string last_error() { return "error " + std::to_string(GetLastError()); }
#else
void* open_library(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* find_symbol(void* handle, const char* name) { return dlsym(handle, name); }
void close_library(void* handle) { dlclose(handle); }
std::string last_error() {
    const char* message = dlerror();
    return message ? message : "unknown error";
}
#endif

}  // namespace

ModuleLibrary::~ModuleLibrary() {
    if (handle_ != nullptr) close_library(handle_);
}

void* ModuleLibrary::symbol(const char* name) const {
    return handle_ != nullptr ? find_symbol(handle_, name) : nullptr;
}

bool ModuleLibrary::open(const std::string& path, std::string& error) {
    handle_ = open_library(path);
    if (handle_ == nullptr) {
        error = "cannot load " + path + ": " + last_error();
        return false;
    }
    descriptor_ = static_cast<const ModuleDescriptor*>(find_symbol(handle_, "_mod_descrip"));
    if (descriptor_ == nullptr) {
        error = path + " exports no _mod_descrip";
        return false;
    }
    for (const ModuleEntry* row = descriptor_->modules; row && row->module_kind; ++row) {
        if (std::strcmp(row->module_kind, "ImageLoader") == 0) loader_ = row->entry;
        if (std::strcmp(row->module_kind, "ImageSaver") == 0) saver_ = row->entry;
    }
    if (loader_ == nullptr || saver_ == nullptr) {
        error = path + ": the module table lacks a loader or a saver";
        return false;
    }
    return true;
}

const ModuleLibrary& module_under_test(const char* built_path) {
    static ModuleLibrary* module = [built_path] {
        auto* library = new ModuleLibrary;  // never unloaded: static objects elsewhere may still call in
        const char* chosen = std::getenv("QV_DDS_MODULE");
        std::string error;
        if (!library->open(chosen != nullptr ? chosen : built_path, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        return library;
    }();
    return *module;
}
