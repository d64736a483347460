/*
 * Turns the names typed on the command line into the files a command works on, and finds the
 * module file. expand_inputs handles one argument at a time: a wildcard, on Windows, is expanded
 * first, a folder is walked next, and a name that gives nothing passes through unchanged. The
 * paths found are built with join_path or with the folder part as typed, so they keep the user's
 * own separators. default_module_path stands apart from this: it tries places relative to the
 * running program before it settles for the built-in path.
 */
#include "tools/ddshost/file_names.h"

#include <algorithm>
#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

bool ends_with_ignoring_case(const std::string& text, const std::string& tail) {
    // Keeps the subtraction below from wrapping around when the text is shorter than the tail.
    if (text.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        const char a = text[text.size() - tail.size() + i], b = tail[i];
        // Only A to Z are folded, by hand, so the locale plays no part and bytes of non-ASCII
        // names compare exactly.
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
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A length equal to MAX_PATH means the path was cut short, so it counts as unknown, like a
    // failure. The empty result makes default_module_path skip the places beside the program.
    if (length == 0 || length == MAX_PATH) return {};
    return fs::path(std::string(path, length)).parent_path();
#else
    std::error_code ignored;
    return fs::read_symlink("/proc/self/exe", ignored).parent_path();
#endif
}

// The loadable files beneath `folder`, as paths that start with the folder as given.
std::vector<std::string> files_in_folder(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code error;
    // With the error code the walk does not throw. A folder that cannot be opened gives an empty
    // list, and expand_inputs then keeps the argument as typed.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        std::error_code ignored;
        const std::string name = it->path().filename().string();
        if (!loader_takes_name(name) || it->is_directory(ignored)) continue;
        std::string path = folder;
        // Rebuilt part by part through join_path, as the iterator's own path may use another
        // separator than the one the user typed.
        for (const fs::path& part : fs::relative(it->path(), folder, ignored)) path = join_path(path, part.string());
        found.push_back(path);
    }
    std::sort(found.begin(), found.end());
    return found;
}

#if defined(_WIN32)
// The names a pattern matches, in the folder part as given.
std::vector<std::string> pattern_matches(const std::string& pattern) {
    std::vector<std::string> found;
    const size_t cut = pattern.find_last_of(SEPARATORS);
    const std::string folder = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        const std::string name = entry.cFileName;
        // Without this test, "*" would also match the current and the parent folder, and
        // expand_inputs would walk both.
        if (name != "." && name != "..") found.push_back(folder + name);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    std::sort(found.begin(), found.end());
    return found;
}
#endif

}  // namespace

bool has_extension(const std::string& path, const char* extension) {
    // Something must stand before the extension: "a.png" passes, ".png" alone does not.
    return ends_with_ignoring_case(path, extension) && path.size() > std::string(extension).size();
}

bool loader_takes_name(const std::string& path) { return path.size() >= 5 && ends_with_ignoring_case(path, ".dds"); }

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (std::string(SEPARATORS).find(folder.back()) != std::string::npos) return folder + name;
    const size_t last = folder.find_last_of(SEPARATORS);
#if defined(_WIN32)
    const char separator = last == std::string::npos ? '\\' : folder[last];
#else
    const char separator = '/';
    (void)last;
#endif
    return folder + separator + name;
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

std::vector<std::string> expand_inputs(const std::vector<std::string>& arguments) {
    std::vector<std::string> files;
    for (const std::string& argument : arguments) {
        std::vector<std::string> found;
        std::error_code ignored;
#if defined(_WIN32)
        // The matches are expanded in turn, so a folder that matches the pattern stands for the
        // files beneath it. A Windows file name cannot contain * or ?, so the recursion ends
        // there.
        if (is_pattern(argument)) found = expand_inputs(pattern_matches(argument));
#endif
        if (found.empty() && fs::is_directory(argument, ignored)) found = files_in_folder(argument);
        if (found.empty()) found.push_back(argument);
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

std::string default_module_path() {
    std::error_code ignored;
    const fs::path folder = program_folder();
    // The first candidate that exists wins. The test for an empty folder matters: without it the
    // first candidate would be a bare "QV_DDS.p", looked up in the current directory.
    for (const fs::path& candidate : {folder / "QV_DDS.p", folder / ".." / "lib" / "QV_DDS.p"})
        if (!folder.empty() && fs::exists(candidate, ignored)) return candidate.string();
    return QV_DDS_DEFAULT_MODULE;
}
