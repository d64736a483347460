/*
 * Handles file names as plain text and finds the module file when none is given. Windows builds
 * take both slashes as separators and recognise * and ? as a pattern, while others know only the
 * forward slash and report no pattern. The functions keep no state between calls, and the module
 * search starts from the folder of the running program.
 */
#include "tools/ddshost/file_names.h"

#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "plugin/module_descriptor.h"
#include "tools/ddshost/system_names.h"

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

#if defined(_WIN32)
constexpr const char* SEPARATORS = "/\\";
#else
constexpr const char* SEPARATORS = "/";
#endif

fs::path program_folder() {
#if defined(_WIN32)
    // Through the wide function: an installation folder may be of any length.
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    // A length equal to the buffer size means the path was cut off, so it counts as a failure like
    // 0. Both give an empty path, which default_module_path tests for.
    if (length == 0 || length == path.size()) return {};
    path.resize(length);
    return fs::path(path).parent_path();
#else
    std::error_code ignored;
    return fs::read_symlink("/proc/self/exe", ignored).parent_path();
#endif
}

}  // namespace

bool has_extension(const std::string& path, const char* extension) {
    // The size test refuses a name that is nothing but the extension, such as ".png".
    return ends_with_ignoring_case(path, extension) && path.size() > std::string(extension).size();
}

bool loader_takes_name(const std::string& path) { return module_loader_takes_name(path.c_str()) != 0; }

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (std::string(SEPARATORS).find(folder.back()) != std::string::npos) return folder + name;
    const size_t last = folder.find_last_of(SEPARATORS);
#if defined(_WIN32)
    // The last separator in the folder decides, so "a/b" is joined with "/" even on Windows.
    const char separator = last == std::string::npos ? '\\' : folder[last];
#else
    const char separator = '/';
    (void)last;
#endif
    return folder + separator + name;
}

std::string file_stem(const std::string& path) {
    const size_t cut = path.find_last_of(SEPARATORS);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    const size_t dot = name.find_last_of('.');
    // A dot in front belongs to the name: ".dds" stays whole, while "a.b.dds" gives "a.b".
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool is_pattern(const std::string& path) {
#if defined(_WIN32)
    const size_t cut = path.find_last_of(SEPARATORS);
    return path.find_first_of("*?", cut == std::string::npos ? 0 : cut) != std::string::npos;
#else
    (void)path;
    return false;
#endif
}

std::string default_module_path() {
    std::error_code ignored;
    const fs::path folder = program_folder();
    // With an empty folder the candidates would be relative names, looked up in the current
    // directory, hence the test for it.
    for (const fs::path& candidate : {folder / "QV_DDS.p", folder / ".." / "lib" / "QV_DDS.p"})
        if (!folder.empty() && fs::exists(candidate, ignored)) return path_text(candidate);
    return QV_DDS_DEFAULT_MODULE;
}
