// What a test host includes to drive the fault-injection variant of the
// module (QV_DDS_faults.p), which exports qv_dds_fault_control() beside
// _mod_descrip and hands back the record below. The release module has
// neither; this header is not installed.
#pragma once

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
    int64_t allocations;    // asked for, failed ones included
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

}  // namespace fault_injection
