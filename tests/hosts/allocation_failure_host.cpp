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
#include "tools/host/host_jobs.h"

namespace {

constexpr int CYCLES = 1200;  // load module, fail a load, unload

// 24 bits per pixel, width 0x55555555, height 1: a row of 0xffffffff bytes,
// the largest buffer the loader still tries to allocate.
bool write_header(const char* path) {
    uint32_t words[32] = {};
    words[0] = 0x20534444;   // "DDS "
    words[1] = 124;          // header size
    words[2] = 0x1007;       // caps, height, width, pixel format
    words[3] = 1;            // height
    words[4] = 0x55555555;   // width
    words[19] = 32;          // pixel-format size
    words[20] = 0x40;        // DDPF_RGB
    words[22] = 24;          // bits per pixel
    words[23] = 0x00ff0000;  // red, green, blue masks
    words[24] = 0x0000ff00;
    words[25] = 0x000000ff;
    words[27] = 0x1000;      // DDSCAPS_TEXTURE
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(words, sizeof words, 1, file) == 1;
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
    std::printf("ok: %s; %d load-module/failed-load/unload cycles, status 99 each, no exception\n",
                limit.c_str(), CYCLES);
    return 0;
}
