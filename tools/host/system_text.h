// The system's words for a Windows error code or HRESULT, on one line: the
// trailing line break and full stop dropped. Empty when it has none.
#pragma once

#if defined(_WIN32)
#include <windows.h>

#include <string>

inline std::string system_text(DWORD code) {
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text, nullptr);
    std::string line(text, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '.'))
        line.pop_back();
    return line;
}
#endif
