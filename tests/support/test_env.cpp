#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include "tools/host/scratch_folder.h"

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

std::string scratch_path(const std::string& name) {
    // Removed when the program ends normally.
    static const ScratchFolder folder("qv_dds_tests_");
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
