// A host's side of both jobs, for tests, benchmarks, fuzzing and the reference
// host. Loading: a sink that records every call, copies the rows it receives
// and checks the loader's side of the sink contract as it goes: one sink,
// created once, sized once, for an indexed image its palette size and then its
// 256 entries in order, rows from the top each once and none after a refused
// one, finish with a loader status, then release. Saving: an
// export function that runs a script of sink calls against the saver's sink.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/host/image_kinds.h"
#include "plugin/module_descriptor.h"
#include "tools/host/module_library.h"

enum class HostCall { create_sink, set_size, set_attribute, set_palette_entry, put_row, finish, release_sink };

struct HostEvent {
    HostCall call;
    int64_t first = 0;   // kind, width, attribute id, palette index, row, status
    int64_t second = 0;  // height
};

struct LoadOptions {
    int32_t command = CMD_RUN;
    intptr_t host_arg = 0;
    int32_t status_before = -12345;           // what the job's status holds before the call
    bool give_no_sink = false;                // create_sink returns null
    int64_t refuse_row = INT64_MAX;           // put_row refuses this row and any after it
    std::optional<int32_t> finish_result;     // finish returns this instead of its argument
    bool keep_pixels = true;                  // copy rows into LoadRecord::pixels
    uint64_t keep_limit = uint64_t(2) << 30;  // ... when the whole image is at most this many bytes
    // Asked with the kind before a sink is made: false gives the loader no sink.
    std::function<bool(int32_t kind)> accept_kind;
    uint8_t* image = nullptr;  // or into this image of the caller's, large enough (benchmarks)
    bool keep_events = true;   // record every call (rows included)
    // Called with a copy of every row delivered, whole (fuzzing: its checks and a sanitizer's).
    std::function<void(int32_t row, const uint8_t* pixels, size_t bytes)> on_row;
    // Called in every call the loader makes into the host (tests: the state the host sees there).
    std::function<void(HostCall call)> on_call;
    // Clock the loader's call and the host's calls inside it (LoadRecord::module_milliseconds).
    bool clock_calls = false;
};

struct LoadRecord {
    int32_t entry_result = -1;
    bool kind_refused = false;  // accept_kind said no
    int32_t status = -1;
    int32_t kind = -1;  // the kind asked of create_sink
    uint32_t width = 0, height = 0;
    std::vector<HostEvent> events;
    std::vector<int32_t> rows;    // row indices in the order delivered
    std::vector<uint8_t> pixels;  // row r at r * row_bytes()
    std::array<std::array<uint8_t, 4>, 256> palette{};
    int palette_entries = 0;
    int32_t finish_argument = -1;              // the status the loader passed to finish
    int32_t finish_result = -1;                // what finish returned
    std::vector<uintptr_t> attribute_values;   // integer form
    std::vector<double> attribute_numbers;     // integer form
    std::vector<std::string> attribute_texts;  // text form (CMD_RUN_TEXT)
    std::string violation;                     // the first broken rule of the sink contract; empty when none
    // With clock_calls: the loader's call, and the part of it spent in the host's functions.
    double entry_milliseconds = 0, host_milliseconds = 0;

    // The module's own time: its call less what the host's functions took.
    double module_milliseconds() const { return entry_milliseconds - host_milliseconds; }

    int count(HostCall call) const;
    size_t row_bytes() const;
    const uint8_t* row(uint32_t r) const { return pixels.data() + size_t(r) * row_bytes(); }
};

// Runs the loader entry on `path` through the module's table.
LoadRecord load_with(const ModuleLibrary& module, const std::string& path, const LoadOptions& options = {});

using ExportScript = std::function<void(ImageSink& sink)>;

struct SaveOptions {
    int32_t command = CMD_RUN;
    intptr_t host_arg = 0;
    int32_t status_before = -12345;
};

struct SaveRecord {
    int32_t entry_result = -1;
    int32_t status = -1;
    int export_calls = 0;
    int32_t sink_kind = -1;  // the kind in the sink the saver lent
    intptr_t third_argument = -1;
};

// Runs the saver entry for `kind`; `script` runs inside export_image.
SaveRecord save_with(const ModuleLibrary& module, const std::string& path, int32_t kind, const ExportScript& script,
                     const SaveOptions& options = {});

// Convenience for scripts: the sink's functions with its user data filled in.
inline int32_t sink_put_row(ImageSink& sink, int32_t row, const void* pixels) {
    return sink.put_row(sink.user_data, row, pixels);
}
inline void sink_set_size(ImageSink& sink, uint32_t width, uint32_t height) {
    sink.set_size(sink.user_data, width, height);
}
inline int32_t sink_finish(ImageSink& sink, int32_t status) { return sink.finish(sink.user_data, status); }
inline void sink_set_palette_entry(ImageSink& sink, uint32_t index, const uint8_t* entry) {
    sink.set_palette_entry(sink.user_data, index, entry);
}
