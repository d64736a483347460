// What the allocation-failure host needs of its platform: an address space
// too small for a 4 GiB block, and a count of the exceptions raised in it.
#pragma once

#include <string>

// Limits the process so that a 4 GiB - 1 byte allocation cannot succeed while
// small ones still can, and proves it by trying one. `report` says what was
// done, or why it did not work.
bool limit_address_space(std::string& report);

// From now on, every exception raised in the process is counted (Windows:
// by a first-in-chain vectored handler; elsewhere there is nothing to count).
void start_counting_exceptions();
// The codes of the exceptions counted so far, or empty when none.
std::string exceptions_seen();
