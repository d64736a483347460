// A C stream that closes itself (writers that care whether the close worked
// release it and close it themselves), and the system's reasons for failed
// opens and writes, in one line.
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
// last failed call (errno), after `verb`.
inline std::string open_failure(const char* verb, const std::string& path) {
    return std::string("cannot ") + verb + " " + path + ": " + std::strerror(errno);
}

// A file created (or truncated) for writing; null, with the reason in
// `error`, when it cannot be.
inline File create_file(const std::string& path, std::string& error) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) error = open_failure("create", path);
    return file;
}

// Closes a stream that was written: true when every byte reached the system.
// Otherwise `error` says why ("cannot write PATH: No space left on device");
// `written` is false when a write already failed with errno set.
inline bool close_written(File file, bool written, const std::string& path, std::string& error) {
    int reason = written ? 0 : errno;
    if (std::fflush(file.get()) != 0 && reason == 0) reason = errno;
    if (std::fclose(file.release()) != 0 && reason == 0) reason = errno;
    if (written && reason == 0) return true;
    errno = reason;
    error = reason != 0 ? open_failure("write", path) : "cannot write " + path;
    return false;
}
