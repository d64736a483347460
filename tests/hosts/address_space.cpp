/*
 * Sets a memory cap under which a block of 4 GiB - 1 bytes should fail, then judges success by
 * trying that allocation rather than by trusting the cap. Windows uses a job object, other systems
 * an address-space resource limit. On Windows a vectored handler also fills a counter and a short
 * list of codes, which exceptions_seen later turns into text; elsewhere that pair does nothing.
 */
#include "tests/hosts/address_space.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

constexpr size_t HUGE_BLOCK = 0xffffffff;

bool huge_block_fails() {
    // A block that is granted goes straight back, and freeing the null of a failed attempt does
    // nothing.
    void* block = std::malloc(HUGE_BLOCK);
    std::free(block);
    return block == nullptr;
}

}  // namespace

#if defined(_WIN32)

namespace {

constexpr size_t JOB_MEMORY_LIMIT = size_t(1) << 30;
LONG exception_count = 0;
DWORD first_codes[8] = {};

LONG CALLBACK count_exception(EXCEPTION_POINTERS* info) {
    // The increment returns the new count, so the first exception gets n = 1 and slot 0. From the
    // ninth on, exceptions are counted but their codes are dropped, which keeps the write inside
    // the array.
    const LONG n = InterlockedIncrement(&exception_count);
    if (n <= 8) first_codes[n - 1] = info->ExceptionRecord->ExceptionCode;
    // Passing the exception on leaves its handling to the handlers that would have had it anyway.
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

// Windows caps the memory of a process in a job; Wine ignores that, so under
// Wine the test runs the process under an address-space limit of the Linux
// side (see CMakeLists.txt). Either way, a 4 GiB block must then fail.
bool limit_address_space(std::string& report) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    info.ProcessMemoryLimit = JOB_MEMORY_LIMIT;
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    const bool in_job = job != nullptr &&
                        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info) &&
                        AssignProcessToJobObject(job, GetCurrentProcess());
    report = in_job ? "job memory limit 1 GiB" : "no job memory limit";
    // A job that could not be set up is not a failure by itself: only this trial decides, and the
    // report keeps both facts.
    if (!huge_block_fails()) {
        report += ", yet a 4 GiB block can still be had";
        return false;
    }
    report += ", a 4 GiB block cannot be had";
    return true;
}

void start_counting_exceptions() { AddVectoredExceptionHandler(1, count_exception); }

std::string exceptions_seen() {
    std::string codes;
    // The count can exceed the eight stored codes, so both bounds are needed. Ten exceptions give
    // "10 (" followed by eight codes.
    for (LONG i = 0; i < exception_count && i < 8; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lx ", static_cast<unsigned long>(first_codes[i]));
        codes += code;
    }
    return exception_count == 0 ? "" : std::to_string(exception_count) + " (" + codes + ")";
}

#else

// The address space in use now plus 1 GiB: room for everything but the 4 GiB block.
bool limit_address_space(std::string& report) {
    unsigned long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    const bool read = statm != nullptr && std::fscanf(statm, "%lu", &pages) == 1;
    if (statm != nullptr) std::fclose(statm);
    if (!read) {
        report = "cannot read /proc/self/statm";
        return false;
    }
    // The limit covers what is already mapped, so current use is added first. With 5000 pages of
    // 4096 bytes it is 20480000 + 1073741824 bytes, reported as 1043 MiB.
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
    const rlimit r{limit, limit};
    if (setrlimit(RLIMIT_AS, &r) != 0) {
        report = "setrlimit(RLIMIT_AS) failed";
        return false;
    }
    report = "RLIMIT_AS " + std::to_string(limit >> 20) + " MiB";
    if (!huge_block_fails()) {
        report += ", yet a 4 GiB block can still be had";
        return false;
    }
    return true;
}

void start_counting_exceptions() {}
std::string exceptions_seen() { return ""; }

#endif
