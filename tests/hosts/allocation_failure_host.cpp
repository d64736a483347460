// A host whose address space runs out. For a header whose one row needs
// 4 GiB - 1 bytes the release module must report STATUS_FAILED (99) load
// after load, without calling the host's new-handler (which here ends the
// process) and, on Windows, without raising any exception that the host's
// vectored handlers would see.
//   allocation_failure_host MODULE SCRATCH_FILE.dds
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "tests/hosts/address_space.h"
#include "tools/file_format/file_layouts.h"
#include "tools/host/host_jobs.h"

namespace {

constexpr int CYCLES = 1200;  // load module, fail a load, unload

// 24 bits per pixel, width 0x55555555, height 1: a row of 0xffffffff bytes,
// the largest buffer the loader still tries to allocate.
bool write_header(const char* path) {
    const file_format::Bytes header = file_format::header_bytes(file_format::layout_named("R8G8B8"), 0x55555555, 1);
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(header.data(), header.size(), 1, file) == 1;
    return std::fclose(file) == 0 && written;
}

[[noreturn]] void new_handler_called() {
    std::fputs("FAIL: the module called the host's new-handler\n", stderr);
    std::_Exit(3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: allocation_failure_host MODULE SCRATCH_FILE.dds\n", stderr);
        return 2;
    }
    if (!write_header(argv[2])) {
        std::fprintf(stderr, "FAIL: cannot write %s\n", argv[2]);
        return 1;
    }
    std::string limit;
    if (!limit_address_space(limit)) {
        std::fprintf(stderr, "FAIL: %s\n", limit.c_str());
        return 1;
    }
    std::set_new_handler(new_handler_called);
    start_counting_exceptions();

    LoadOptions options;
    options.keep_pixels = false;
    for (int cycle = 0; cycle < CYCLES; ++cycle) {
        ModuleLibrary module;
        std::string error;
        if (!module.open(argv[1], error)) {
            std::fprintf(stderr, "FAIL: cycle %d: %s\n", cycle, error.c_str());
            return 1;
        }
        const LoadRecord r = load_with(module, argv[2], options);
        if (r.status != STATUS_FAILED || r.count(HostCall::create_sink) != 0) {
            std::fprintf(stderr, "FAIL: cycle %d: status %d, %d sinks asked for\n", cycle, r.status,
                         r.count(HostCall::create_sink));
            return 1;
        }
    }
    const std::string exceptions = exceptions_seen();
    if (!exceptions.empty()) {
        std::fprintf(stderr, "FAIL: exceptions seen: %s\n", exceptions.c_str());
        return 1;
    }
    std::printf("ok: %s; %d load-module/failed-load/unload cycles, status 99 each, no exception\n", limit.c_str(),
                CYCLES);
    return 0;
}
