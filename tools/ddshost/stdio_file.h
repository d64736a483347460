// A C stream that closes itself (writers that care whether the close worked
// release it and close it themselves), and the reason an open failed.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// "cannot create PATH: No such file or directory": the system's reason for the
// last failed open, in one line.
inline std::string open_failure(const char* verb, const std::string& path) {
    return std::string("cannot ") + verb + " " + path + ": " + std::strerror(errno);
}
