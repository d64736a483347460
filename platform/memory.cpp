#include "platform/memory.h"

#include <new>

#include "platform/fault_injection.h"

void* allocate_aligned(size_t bytes) {
    if (fault_injection::fail_allocation()) return nullptr;
    // A zero-byte request still yields a distinct block, so "null" keeps
    // meaning "failed".
    return ::operator new(bytes == 0 ? 1 : bytes, std::align_val_t{BUFFER_ALIGNMENT}, std::nothrow);
}

void free_aligned(void* block) {
    if (block != nullptr) ::operator delete(block, std::align_val_t{BUFFER_ALIGNMENT});
}
