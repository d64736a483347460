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

namespace fault_injection {

// Plans and counters of a fault-injection build. Counts run from the moment a
// test zeroes them. A plan of N makes the Nth call of its kind fail; 0 fails none.
// A write larger than the write budget fails whole and writes nothing.
struct Control {
    int64_t fail_allocation_at;
    int64_t fail_allocations_over;  // bytes: every larger allocation fails; negative: none
    int64_t fail_open_at;
    int64_t fail_write_at;
    int64_t fail_seek_at;
    int64_t fail_flush_at;  // the flush when a stream is closed: a disk found full at the end
    int64_t read_budget;    // bytes that reads may still deliver; negative: no limit
    int64_t write_budget;   // bytes that writes may still take (a disk filling up); negative: no limit
    int64_t allocations;  // asked for, failed ones included
    int64_t opens;
    int64_t writes;
    int64_t seeks;
    int64_t flushes;
    int64_t bytes_read;
    int64_t largest_allocation;  // bytes, the largest asked for
    int64_t live_allocations;    // made and not yet freed
};

using ControlFunction = Control* (*)();
inline constexpr const char CONTROL_FUNCTION_NAME[] = "qv_dds_fault_control";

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
