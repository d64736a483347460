/*
 * Converts names between the narrow strings ddshost keeps and the UTF-16 text or filesystem paths
 * the system takes. On Windows the conversions share two helpers that call the system once for the
 * length and again to fill the string; one caller adds a round trip to detect loss, while the
 * display forms accept it. Elsewhere the bytes pass through unchanged.
 */
#include "tools/ddshost/system_names.h"

#if defined(_WIN32)
#include <windows.h>

namespace {

std::wstring widen(UINT code_page, const std::string& text) {
    const int length = MultiByteToWideChar(code_page, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(code_page, 0, text.data(), int(text.size()), out.data(), length);
    return out;
}

std::string narrow_in(UINT code_page, const std::wstring& text) {
    const int length = WideCharToMultiByte(code_page, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(code_page, 0, text.data(), int(text.size()), out.data(), length, nullptr, nullptr);
    return out;
}

}  // namespace

std::wstring wide(const std::string& name) { return widen(CP_ACP, name); }

std::optional<std::string> narrow(const std::wstring& name) {
    // A name survives when it comes back unchanged: best-fit letters and
    // unpaired surrogates do not.
    std::string text = narrow_in(CP_ACP, name);
    // A letter replaced by a lookalike or a question mark widens to different text, so the
    // comparison catches the substitution that the narrowing call itself does not report here.
    if (widen(CP_ACP, text) != name) return std::nullopt;
    return text;
}

std::string shown_name(const std::wstring& name) { return narrow_in(CP_ACP, name); }

std::string unspellable_reason() {
    return "the name cannot be handed to the module: code page " + std::to_string(GetACP()) +
           ", in which the module opens names, cannot spell it";
}

std::wstring system_form(const std::string& name) {
    std::wstring text = wide(name);
    // Folders take 12 characters fewer than MAX_PATH, to leave room for a file name.
    if (text.size() < MAX_PATH - 12 || text.rfind(L"\\\\?\\", 0) == 0) return text;
    const DWORD length = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    // The first call's length counts the terminating null and a successful second call's does not,
    // so a result that fits is smaller than length.
    if (length == 0 || GetFullPathNameW(text.c_str(), length, full.data(), nullptr) >= length) return text;
    full.resize(full.size() - 1);
    // A share such as \\server\dir becomes \\?\UNC\server\dir, its two leading backslashes
    // dropped; C:\dir becomes \\?\C:\dir.
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::filesystem::path native_path(const std::string& name) { return std::filesystem::path(wide(name)); }

std::string path_text(const std::filesystem::path& path) { return shown_name(path.native()); }

#else

std::filesystem::path native_path(const std::string& name) { return std::filesystem::path(name); }

std::string path_text(const std::filesystem::path& path) { return path.native(); }

#endif
