// The fault-injection build's side of the hooks: counts every call and fails
// the one a test planned. Compiled only into the test variant of the module.
#include "platform/fault_injection.h"

#include "boundary/export.h"

#if !defined(QV_DDS_FAULT_INJECTION)
#error "fault_injection.cpp belongs to the fault-injection build only"
#endif

namespace {

constexpr fault_injection::Control no_faults() {
    fault_injection::Control c{};
    // For these three 0 is a real limit that would fail every non-empty request, so "off" has to
    // be negative.
    c.fail_allocations_over = -1;
    c.read_budget = -1;
    c.write_budget = -1;
    return c;
}

constinit fault_injection::Control control = no_faults();  // no constructor: the DLL runs none

// Counts the call whether or not a plan is set. From a zeroed count the first call compares 1, so
// a plan of 0 matches none and a plan of 3 fails the third call alone.
bool count_and_check(int64_t& count, int64_t plan) { return ++count == plan; }

}  // namespace

namespace fault_injection {

bool fail_allocation(size_t bytes) {
    if (int64_t(bytes) > control.largest_allocation) control.largest_allocation = int64_t(bytes);
    if (count_and_check(control.allocations, control.fail_allocation_at)) return true;
    return control.fail_allocations_over >= 0 && uint64_t(control.fail_allocations_over) < bytes;
}

void note_allocated() { ++control.live_allocations; }
void note_freed() { --control.live_allocations; }

bool fail_open() { return count_and_check(control.opens, control.fail_open_at); }
bool fail_write(size_t bytes) {
    if (count_and_check(control.writes, control.fail_write_at)) return true;
    if (control.write_budget < 0) return false;
    // A refused write leaves the budget alone: with 100 bytes left, 150 fails, and 80 after it
    // still passes and leaves 20.
    if (uint64_t(control.write_budget) < bytes) return true;
    control.write_budget -= int64_t(bytes);
    return false;
}
bool fail_seek() { return count_and_check(control.seeks, control.fail_seek_at); }
bool fail_flush() { return count_and_check(control.flushes, control.fail_flush_at); }

// Shortens a read instead of failing it: with 100 bytes left, a request for 150 becomes 100 and
// the next becomes 0, where FileStream stops reading. Budget and bytes_read are charged with what
// is allowed here, even if the system then delivers less.
size_t limit_read(size_t bytes) {
    if (control.read_budget >= 0 && uint64_t(control.read_budget) < bytes) bytes = size_t(control.read_budget);
    if (control.read_budget >= 0) control.read_budget -= int64_t(bytes);
    control.bytes_read += int64_t(bytes);
    return bytes;
}

}  // namespace fault_injection

extern "C" QV_DDS_EXPORT fault_injection::Control* qv_dds_fault_control() { return &control; }
