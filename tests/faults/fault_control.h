// The fault-injection module's control record, as the tests reach it: through
// the module file's second export, like _mod_descrip.
#pragma once

#include <cstdlib>

#include "plugin/fault_control.h"
#include "tests/support/test_env.h"

inline fault_injection::Control& faults() {
    static fault_injection::Control* control = [] {
        auto* function = reinterpret_cast<fault_injection::ControlFunction>(
            test_module().symbol(fault_injection::CONTROL_FUNCTION_NAME));
        if (function == nullptr) std::abort();
        return function();
    }();
    return *control;
}

// No planned fault, every counter at zero.
inline fault_injection::Control& reset_faults() {
    fault_injection::Control& c = faults();
    c = fault_injection::Control{};
    c.fail_allocations_over = -1;
    c.read_budget = -1;
    c.write_budget = -1;
    return c;
}
