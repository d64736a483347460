// Points where tests can make the platform fail on purpose: an allocation, an
// open, a write, a seek, or a read cut short. Release builds compile them to
// constants; only a build with QV_DDS_FAULT_INJECTION has them.
#pragma once

#include <cstddef>

namespace fault_injection {

#if defined(QV_DDS_FAULT_INJECTION)
bool fail_allocation();
bool fail_open();
bool fail_write();
bool fail_seek();
size_t limit_read(size_t bytes);
#else
constexpr bool fail_allocation() { return false; }
constexpr bool fail_open() { return false; }
constexpr bool fail_write() { return false; }
constexpr bool fail_seek() { return false; }
constexpr size_t limit_read(size_t bytes) { return bytes; }
#endif

}  // namespace fault_injection
