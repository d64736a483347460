// What every fuzz target shares: the module under test, loaded once as a host
// loads it, a scratch file private to this process, and a loud failure that
// libFuzzer records as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/host/module_library.h"

// The built module (QV_DDS_MODULE overrides the path); aborts when it does not load.
const ModuleLibrary& fuzz_module();

// The largest allocation the sanitizer grants; larger ones fail as on a
// machine without that much memory, so the module's refusal path is fuzzed
// too and the fuzzer's memory stays bounded.
inline constexpr uint64_t FUZZ_ALLOCATION_LIMIT = uint64_t(256) << 20;

// One file path per process and purpose, on a memory file system when there is one.
std::string fuzz_scratch_path(const char* name);

void write_whole_file(const std::string& path, const uint8_t* data, size_t size);
std::string read_whole_file(const std::string& path, bool& exists);

// A broken rule: prints it and aborts, so the input is kept as a crasher.
[[noreturn]] void fuzz_violation(const std::string& what);

// Called once before the first input, by libFuzzer or by the replay main.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
