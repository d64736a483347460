#include "platform/memory.h"

#include <cstdlib>

#include "platform/fault_injection.h"

// Straight from the C runtime: the C++ runtime's allocation would call the
// host's new-handler, and on Windows throw and catch inside, before giving up.
namespace {

void* c_runtime_allocate(size_t bytes) {
#if defined(_WIN32)
    return _aligned_malloc(bytes, BUFFER_ALIGNMENT);
#else
    void* block = nullptr;
    return posix_memalign(&block, BUFFER_ALIGNMENT, bytes) == 0 ? block : nullptr;
#endif
}

void c_runtime_free(void* block) {
#if defined(_WIN32)
    _aligned_free(block);
#else
    std::free(block);
#endif
}

}  // namespace

void* allocate_aligned(size_t bytes) {
    if (fault_injection::fail_allocation(bytes)) return nullptr;
    // A zero-byte request still yields a distinct block, so "null" keeps
    // meaning "failed".
    void* block = c_runtime_allocate(bytes == 0 ? 1 : bytes);
    if (block != nullptr) fault_injection::note_allocated();
    return block;
}

void free_aligned(void* block) {
    if (block == nullptr) return;
    fault_injection::note_freed();
    c_runtime_free(block);
}
