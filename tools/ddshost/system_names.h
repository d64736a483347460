// Names between ddshost and the system. ddshost keeps every name in the
// narrow form the module opens: the bytes it passes on to the C runtime's
// fopen, which on Windows are in the process's ANSI code page (UTF-8, through
// ddshost.exe's manifest, on Windows 10 1903 and later and under Wine) and on
// Linux the file system's own bytes. The standard library's own narrow
// conversion on Windows is not that code page, so every std::filesystem path
// is made and read back here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

std::filesystem::path native_path(const std::string& name);
std::string path_text(const std::filesystem::path& path);

#if defined(_WIN32)
// The code page's name in UTF-16, for the wide functions.
std::wstring wide(const std::string& name);
// The name in the code page, or nothing when the code page cannot spell it
// (the module could not open it).
std::optional<std::string> narrow(const std::wstring& name);
// A name that `narrow` refused, as near as the code page spells it, to print.
std::string shown_name(const std::wstring& name);
// Why such a name is refused.
std::string unspellable_reason();
// `name` for the wide functions, in the "\\?\" form of a full path once it is
// too long for the plain one.
std::wstring system_form(const std::string& name);
#endif
