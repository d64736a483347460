// One save through the module: its record, the bytes it left in the file and
// the results of the sink calls that the script chose to collect.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/saved_file.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

struct SaveOutcome {
    SaveRecord record;
    Bytes file;
    std::vector<int32_t> results;
};

// script(sink, results) runs inside export_image.
template <typename Script>
SaveOutcome save_script(int32_t kind, Script script, const std::string& path = scratch_path("saved.dds")) {
    SaveOutcome out;
    out.record = save_with(test_module(), path, kind, [&](ImageSink& sink) { script(sink, out.results); });
    // A device such as a full disk has no contents to read back.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored)) out.file = read_file_bytes(path);
    return out;
}
