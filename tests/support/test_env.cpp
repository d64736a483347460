#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

// Under Wine the C runtime's text mode ends lines in CR LF, and CTest would
// read test names with a CR attached when it lists them.
static const int stdout_binary = _setmode(_fileno(stdout), _O_BINARY);
#endif

const ModuleLibrary& test_module() { return module_under_test(QV_DDS_MODULE_PATH); }

std::filesystem::path peer_samples_dir() {
    std::filesystem::path dir = QV_DDS_PEER_SAMPLES;
    std::error_code ignored;
    return std::filesystem::is_directory(dir, ignored) ? dir : std::filesystem::path();
}

namespace {

// This program's scratch folder, removed with everything in it when the
// program ends normally (a crash leaves it for a look).
struct ScratchFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("qv_dds_tests_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    ScratchFolder() { std::filesystem::create_directories(path); }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

std::string scratch_path(const std::string& name) {
    static const ScratchFolder folder;
    static std::atomic<int> counter{0};
    return (folder.path / (std::to_string(counter++) + "_" + name)).string();
}

std::vector<unsigned char> read_file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
