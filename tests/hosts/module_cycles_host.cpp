// Loading and unloading the DLL leaves nothing behind: after a few hundred
// cycles the C runtime's heap holds as many bytes as before, and the next
// free TLS index is the same.
//   module_cycles_host MODULE
#include <malloc.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "tools/host/module_library.h"

namespace {

constexpr int CYCLES = 300;

size_t heap_in_use() {
    _HEAPINFO entry{};
    size_t used = 0;
    while (_heapwalk(&entry) == _HEAPOK)
        if (entry._useflag == _USEDENTRY) used += entry._size;
    return used;
}

DWORD next_free_tls_index() {
    const DWORD index = TlsAlloc();
    TlsFree(index);
    return index;
}

bool load_and_unload(const char* path) {
    ModuleLibrary module;
    std::string error;
    if (module.open(path, error)) return true;
    std::fprintf(stderr, "FAIL: %s\n", error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: module_cycles_host MODULE\n", stderr);
        return 2;
    }
    // The first load may leave the system loader's own bookkeeping behind.
    if (!load_and_unload(argv[1])) return 1;
    const size_t heap_before = heap_in_use();
    const DWORD tls_before = next_free_tls_index();
    for (int cycle = 0; cycle < CYCLES; ++cycle)
        if (!load_and_unload(argv[1])) return 1;
    const size_t heap_after = heap_in_use();
    const DWORD tls_after = next_free_tls_index();

    std::printf("%d load/unload cycles: C runtime heap in use %zu -> %zu bytes, next free TLS index %lu -> %lu\n",
                CYCLES, heap_before, heap_after, static_cast<unsigned long>(tls_before),
                static_cast<unsigned long>(tls_after));
    if (heap_after != heap_before || tls_after != tls_before) {
        std::puts("FAIL: the cycles left something behind");
        return 1;
    }
    return 0;
}
