#include "tools/ddshost/file_names.h"

#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

bool ends_with_ignoring_case(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        const char a = text[text.size() - tail.size() + i], b = tail[i];
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a) != lower(b)) return false;
    }
    return true;
}

fs::path program_folder() {
#if defined(_WIN32)
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) return {};
    return fs::path(std::string(path, length)).parent_path();
#else
    std::error_code ignored;
    return fs::read_symlink("/proc/self/exe", ignored).parent_path();
#endif
}

}  // namespace

bool has_extension(const std::string& path, const char* extension) {
    return ends_with_ignoring_case(path, extension) && path.size() > std::string(extension).size();
}

bool loader_takes_name(const std::string& path) { return path.size() >= 5 && ends_with_ignoring_case(path, ".dds"); }

std::string default_module_path() {
    std::error_code ignored;
    const fs::path folder = program_folder();
    for (const fs::path& candidate : {folder / "QV_DDS.p", folder / ".." / "lib" / "QV_DDS.p"})
        if (!folder.empty() && fs::exists(candidate, ignored)) return candidate.string();
    return QV_DDS_DEFAULT_MODULE;
}
