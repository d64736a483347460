/*
 * Gives the fuzz targets scratch files on disk, whole-file reads and writes, and one way to fail:
 * a write error ends in the same abort as a broken rule.
 */
#include "fuzz/fuzz_env.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#define current_process_id _getpid
#else
#include <unistd.h>
#define current_process_id getpid
#endif

// Defaults for AddressSanitizer (the environment's ASAN_OPTIONS still win).
extern "C" const char* __asan_default_options() {
    // The 256 MB here must equal FUZZ_ALLOCATION_LIMIT (256 << 20 bytes); larger requests return
    // null instead of ending the process.
    return "allocator_may_return_null=1:max_allocation_size_mb=256:detect_leaks=1";
}

const ModuleLibrary& fuzz_module() { return module_under_test(QV_DDS_MODULE_PATH); }

namespace {

// The scratch files handed out, removed when the process ends normally.
struct ScratchFiles {
    std::vector<std::string> paths;
    ~ScratchFiles() {
        for (const std::string& path : paths) std::remove(path.c_str());
    }
};

}  // namespace

std::string fuzz_scratch_path(const char* name) {
    static ScratchFiles files;
    std::error_code ignored;
    std::filesystem::path dir = "/dev/shm";
    // With the error code, a missing /dev/shm yields false rather than an exception.
    if (!std::filesystem::is_directory(dir, ignored)) dir = std::filesystem::temp_directory_path();
    // The process id keeps parallel runs apart: process 41 asking for "load.dds" gets
    // qv_dds_fuzz_41_load.dds.
    files.paths.push_back((dir / ("qv_dds_fuzz_" + std::to_string(current_process_id()) + "_" + name)).string());
    return files.paths.back();
}

void write_whole_file(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // Buffered bytes may fail only at fclose, so its result counts too.
    if (file == nullptr || (size != 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
        fuzz_violation("cannot write the scratch file " + path);
}

std::string read_whole_file(const std::string& path, bool& exists) {
    std::ifstream in(path, std::ios::binary);
    // Tells a missing file from an empty one, since both return an empty string.
    exists = bool(in);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void fuzz_violation(const std::string& what) {
    std::fprintf(stderr, "\n*** contract violation: %s\n", what.c_str());
    std::fflush(stderr);
    // abort skips static destructors, so the scratch files stay behind.
    std::abort();
}
