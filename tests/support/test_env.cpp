#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

// Under Wine the C runtime's text mode ends lines in CR LF, and CTest would
// read test names with a CR attached when it lists them.
static const int stdout_binary = _setmode(_fileno(stdout), _O_BINARY);
#endif

std::string test_module_path() {
    if (const char* path = std::getenv("QV_DDS_MODULE")) return path;
    return QV_DDS_MODULE_PATH;
}

const ModuleLibrary& test_module() {
    static ModuleLibrary* module = [] {
        auto* library = new ModuleLibrary;
        std::string error;
        if (!library->open(test_module_path(), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        return library;
    }();
    return *module;
}

std::filesystem::path peer_samples_dir() {
    std::filesystem::path dir = QV_DDS_PEER_SAMPLES;
    std::error_code ignored;
    return std::filesystem::is_directory(dir, ignored) ? dir : std::filesystem::path();
}

std::string scratch_path(const std::string& name) {
    static const std::filesystem::path dir = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("qv_dds_tests_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(path);
        return path;
    }();
    static std::atomic<int> counter{0};
    return (dir / (std::to_string(counter++) + "_" + name)).string();
}

std::vector<unsigned char> read_file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
