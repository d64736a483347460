#include "tools/host/module_library.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>

#include "tools/host/system_text.h"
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
// The system's words for the failure, with its number.
std::string last_error() {
    const DWORD code = GetLastError();
    std::string words = system_text(code);
    // Some messages name the file as "%1".
    for (size_t at = words.find("%1"); at != std::string::npos; at = words.find("%1")) words.replace(at, 2, "the file");
    const std::string number = "error " + std::to_string(code);
    return words.empty() ? number : words + " (" + number + ")";
}
#else
void* open_library(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* find_symbol(void* handle, const char* name) { return dlsym(handle, name); }
void close_library(void* handle) { dlclose(handle); }
std::string last_error() {
    const char* message = dlerror();
    return message ? message : "unknown error";
}
#endif

// A name without a folder is the file in the current folder, as a user means
// it; the system would search its library path for it instead. Windows
// searches for any path that is not a full one (".\\name" too, beside the
// program first), and takes a module of the same name that the process has
// already loaded, so the file is named by its full path.
std::string as_file_path(const std::string& path) {
#if defined(_WIN32)
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
#else
    return path.find('/') != std::string::npos || path.empty() ? path : "./" + path;
#endif
}

}  // namespace

ModuleLibrary::~ModuleLibrary() {
    // A library that loaded but failed a later check in open still has its handle here, so it is
    // closed too.
    if (handle_ != nullptr) close_library(handle_);
}

void* ModuleLibrary::symbol(const char* name) const {
    return handle_ != nullptr ? find_symbol(handle_, name) : nullptr;
}

std::string missing_module(const std::string& path) {
    // Opened first, so that a file that is not there gives the same words on
    // both systems rather than the loader's own.
    std::FILE* file = std::fopen(as_file_path(path).c_str(), "rb");
    if (file == nullptr) return "cannot load " + path + ": " + std::strerror(errno);
    std::fclose(file);
    return "";
}

bool ModuleLibrary::open(const std::string& path, std::string& error) {
    error = missing_module(path);
    if (!error.empty()) return false;
    const std::string file = as_file_path(path);
    handle_ = open_library(file);
    if (handle_ == nullptr) {
        std::string why = last_error();
        // The path as the user gave it, not as it was opened.
        if (why.rfind(file + ": ", 0) == 0) why.erase(0, file.size() + 2);
        error = "cannot load " + path + ": " + why;
        return false;
    }
    descriptor_ = static_cast<const ModuleDescriptor*>(find_symbol(handle_, "_mod_descrip"));
    if (descriptor_ == nullptr) {
        error = path + " exports no _mod_descrip";
        return false;
    }
    if (!module_descriptor_is_valid(descriptor_)) {
        error = path + ": _mod_descrip does not carry this interface's magic and words";
        return false;
    }
    for (const ModuleEntry* row = descriptor_->modules; row && row->module_kind; ++row) {
        if (std::strcmp(row->module_kind, MODULE_KIND_LOADER) == 0) loader_ = row->entry;
        if (std::strcmp(row->module_kind, MODULE_KIND_SAVER) == 0) saver_ = row->entry;
    }
    if (loader_ == nullptr || saver_ == nullptr) {
        error = path + ": the module table lacks a loader or a saver";
        return false;
    }
    return true;
}

const ModuleLibrary& module_under_test(const char* built_path) {
    // The lambda runs once, so later calls get the same module whatever built_path they pass.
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
