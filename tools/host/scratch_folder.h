// A folder of a program's own under the system's temporary folder, named
// after the program and the moment, and removed with everything in it when
// the object goes (a crash leaves it for a look). Tests and benchmarks write
// their files there.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

struct ScratchFolder {
    std::filesystem::path path;

    explicit ScratchFolder(const std::string& prefix)
        : path(std::filesystem::temp_directory_path() /
               (prefix + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};
