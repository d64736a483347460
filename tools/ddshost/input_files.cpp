#include "tools/ddshost/input_files.h"

#include <algorithm>
#include <filesystem>

#include "tools/ddshost/file_names.h"
#include "tools/ddshost/system_names.h"

#if defined(_WIN32)
#include <windows.h>

#include "tools/host/system_text.h"
#endif

namespace fs = std::filesystem;

namespace {

struct FolderEntry {
    std::string path;     // the folder as given, joined with the entry's name
    bool folder = false;  // a folder of its own, not a link to one
    bool file = false;    // not a folder, nor a link to one
};

#if defined(_WIN32)
constexpr DWORD NOT_FOUND[] = {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_NO_MORE_FILES};

// The entries a search finds (a folder's "*", or a pattern), named in the
// folder part of `search` as given, through the wide functions: names and
// paths of any length. False with the reason when the search could not run.
bool search_entries(const std::string& search, std::vector<FolderEntry>& entries, InputFiles& inputs,
                    std::string& reason) {
    const size_t cut = search.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? "" : search.substr(0, cut + 1);
    WIN32_FIND_DATAW entry;
    HANDLE handle = FindFirstFileW(system_form(search).c_str(), &entry);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (std::find(std::begin(NOT_FOUND), std::end(NOT_FOUND), code) != std::end(NOT_FOUND) ||
            code == ERROR_ACCESS_DENIED)
            return true;
        reason = system_text(code) + " (error " + std::to_string(code) + ")";
        return false;
    }
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const bool folder_entry = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const auto spelled = narrow(name);
        if (!spelled) {
            inputs.refused.push_back(folder + shown_name(name) + ": " + unspellable_reason());
            continue;
        }
        const bool link = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entries.push_back({folder + *spelled, folder_entry && !link, !folder_entry});
    } while (FindNextFileW(handle, &entry));
    FindClose(handle);
    return true;
}

bool folder_entries(const std::string& folder, std::vector<FolderEntry>& entries, InputFiles& inputs,
                    std::string& reason) {
    std::vector<FolderEntry> found;
    if (!search_entries(join_path(folder, "*"), found, inputs, reason)) return false;
    // Named with the folder's own separator, as join_path names them.
    for (FolderEntry& entry : found) {
        entry.path = join_path(folder, entry.path.substr(entry.path.find_last_of("/\\") + 1));
        entries.push_back(std::move(entry));
    }
    return true;
}

bool is_folder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(system_form(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
#else
bool folder_entries(const std::string& folder, std::vector<FolderEntry>& entries, InputFiles&, std::string& reason) {
    std::error_code error;
    fs::directory_iterator it(native_path(folder), error), end;
    for (; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        const bool link = it->is_symlink(ignored), folder_entry = it->is_directory(ignored);
        entries.push_back({join_path(folder, path_text(it->path().filename())), folder_entry && !link, !folder_entry});
    }
    if (!error || error == std::errc::permission_denied) return true;
    reason = error.message();
    return false;
}

bool is_folder(const std::string& path) {
    std::error_code ignored;
    return fs::is_directory(native_path(path), ignored);
}
#endif

// The loadable files beneath `folder`, as paths that start with the folder as given.
void walk_folder(const std::string& folder, std::vector<std::string>& found, InputFiles& inputs) {
    std::vector<FolderEntry> entries;
    std::string reason;
    if (!folder_entries(folder, entries, inputs, reason)) {
        inputs.refused.push_back("cannot read the folder " + folder + ": " + reason);
        return;
    }
    for (const FolderEntry& entry : entries) {
        if (entry.folder) walk_folder(entry.path, found, inputs);
        else if (entry.file && loader_takes_name(entry.path)) found.push_back(entry.path);
    }
}

}  // namespace

InputFiles expand_inputs(const std::vector<std::string>& arguments, bool folders) {
    InputFiles inputs;
    for (const std::string& argument : arguments) {
        std::vector<std::string> found;
        const size_t refused_before = inputs.refused.size();
#if defined(_WIN32)
        if (is_pattern(argument)) {
            std::vector<FolderEntry> matches;
            std::string reason;
            if (!search_entries(argument, matches, inputs, reason)) {
                inputs.refused.push_back("cannot search for " + argument + ": " + reason);
                continue;
            }
            std::sort(matches.begin(), matches.end(),
                      [](const FolderEntry& a, const FolderEntry& b) { return a.path < b.path; });
            // A match is a name, never a pattern again: it may hold no * or ?.
            for (const FolderEntry& match : matches) {
                std::vector<std::string> beneath;
                if (match.folder && folders) walk_folder(match.path, beneath, inputs);
                std::sort(beneath.begin(), beneath.end());
                // A folder without such files stays, as a folder given by name does.
                if (beneath.empty()) beneath.push_back(match.path);
                found.insert(found.end(), beneath.begin(), beneath.end());
            }
        }
#endif
        if (found.empty() && folders && is_folder(argument)) {
            walk_folder(argument, found, inputs);
            std::sort(found.begin(), found.end());
        }
        // What could not be read is said once, by its refusal.
        if (found.empty() && inputs.refused.size() == refused_before) found.push_back(argument);
        inputs.files.insert(inputs.files.end(), found.begin(), found.end());
    }
    return inputs;
}
