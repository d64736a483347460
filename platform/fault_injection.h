// Points where tests can make the platform fail on purpose: an allocation, an
// open, a write, a seek, or a read cut short. Release builds compile them to
// constants; only a build with QV_DDS_FAULT_INJECTION has them, and only that
// build exports qv_dds_fault_control(), which hands tests the record below.
#pragma once

#if defined(QV_DDS_HOOK_FREE)
#error "this file is compiled once for every variant of the module and may not use fault hooks"
#endif

#include <cstddef>
#include <cstdint>

#include "plugin/fault_control.h"

namespace fault_injection {

#if defined(QV_DDS_FAULT_INJECTION)
bool fail_allocation(size_t bytes);
void note_allocated();
void note_freed();
bool fail_open();
bool fail_write(size_t bytes);
bool fail_seek();
bool fail_flush();
size_t limit_read(size_t bytes);
#else
constexpr bool fail_allocation(size_t) { return false; }
constexpr void note_allocated() {}
constexpr void note_freed() {}
constexpr bool fail_open() { return false; }
constexpr bool fail_write(size_t) { return false; }
constexpr bool fail_seek() { return false; }
constexpr bool fail_flush() { return false; }
constexpr size_t limit_read(size_t bytes) { return bytes; }
#endif

}  // namespace fault_injection
