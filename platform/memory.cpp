#include "platform/memory.h"

#include <new>

#include "platform/fault_injection.h"

void* allocate_aligned(size_t bytes) {
    if (fault_injection::fail_allocation(bytes)) return nullptr;
    // A zero-byte request still yields a distinct block, so "null" keeps
    // meaning "failed".
    void* block = ::operator new(bytes == 0 ? 1 : bytes, std::align_val_t{BUFFER_ALIGNMENT}, std::nothrow);
    if (block != nullptr) fault_injection::note_allocated();
    return block;
}

void free_aligned(void* block) {
    if (block == nullptr) return;
    fault_injection::note_freed();
    ::operator delete(block, std::align_val_t{BUFFER_ALIGNMENT});
}
