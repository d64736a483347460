// Fuzz target: arbitrary bytes as a ".dds" file, loaded through the module's
// loader entry by the checking host (every sink call against the sink
// contract), and whose outcome is checked against what the file allows, by the
// file-format kit's description of the layouts: how many rows it holds, which status
// that gives, which kind it asks for, and for pass-through layouts the bytes.
//
// The whole input is the file. Host behaviour comes from its last three bytes
// (which are also file bytes): command 2 or 3, no sink, a refused row, a finish
// that returns another status. Real sample files therefore seed it unchanged.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_env.h"
#include "plugin/module_descriptor.h"
#include "tools/file_format/file_end.h"
#include "tools/host/host_jobs.h"

using namespace file_format;

namespace {

// The host refuses rows from here on, so a header of width 0 and height 2^31
// (every row complete at zero bytes) ends in bounded time.
constexpr int64_t HOST_ROW_CAP = int64_t(1) << 16;

LoadOptions host_behaviour_from(const uint8_t* data, size_t size) {
    LoadOptions o;
    const uint8_t last = size > 0 ? data[size - 1] : 0;
    const uint8_t second = size > 1 ? data[size - 2] : 0;
    const uint8_t third = size > 2 ? data[size - 3] : 0;
    o.command = (last & 0x01) ? CMD_RUN_TEXT : CMD_RUN;
    o.give_no_sink = (last & 0x0e) == 0x0e;
    o.refuse_row = (last & 0x10) ? second : HOST_ROW_CAP;
    if ((last & 0x60) == 0x60) o.finish_result = int8_t(third);
    o.status_before = -777;
    o.keep_pixels = false;  // rows are checked one by one as they come
    o.keep_events = false;
    return o;
}

// What a file of `size` bytes allows, by the layout its header names.
struct Expectation {
    const FileLayout* layout = nullptr;
    uint64_t width = 0, height = 0;
    FileEnd end;
    int32_t kind = -1;
    uint8_t palette[MAX_PALETTE_BYTES] = {};  // palette layouts: the 256 entries as filled from the file
};

Expectation expect(const uint8_t* data, size_t size) {
    Expectation e;
    const std::span<const uint8_t> file(data, size);
    Header header;
    if (size >= FILE_HEADER_BYTES) header = read_header(file);
    if (size >= FILE_HEADER_BYTES && header.magic == DDS_MAGIC) e.layout = layout_of_header(file);
    if (e.layout != nullptr) {
        e.height = header.height;
        e.width = header.width;
    }
    const bool palette = e.layout != nullptr && e.layout->shape == LayoutShape::palette;
    const uint32_t palette_length = palette ? header.pitch_or_linear_size : 0;
    e.end = file_end(e.layout, e.width, e.height, palette_length, size);
    if (!e.end.sink) return e;
    if (palette) fill_palette(e.palette, data + FILE_HEADER_BYTES, palette_length);
    e.kind = host_kind_of(*e.layout, e.palette);
    return e;
}

// Whether the module may refuse a readable file before asking for a sink:
// beyond its limits (a side over 2^31 - 1, or the rows a load holds, file row
// and host row together, over 2^32 - 1 bytes), or when those rows do not fit
// under the fuzzer's allocation limit. The loader may align and space its rows
// within its buffer, which for rows that large is well under a thousandth of them.
bool limits_may_refuse(const Expectation& e) {
    constexpr uint64_t MAX_SIDE = 0x7fffffff, MAX_ROWS = 0xffffffff;
    const uint64_t row_bytes = e.layout->shape == LayoutShape::blocks
                                   ? blocks_across(e.width) * (e.layout->file_bytes + 64)
                                   : e.width * (e.layout->file_bytes + kind_bytes_per_pixel[e.kind]);
    if (e.width > MAX_SIDE || e.height > MAX_SIDE || row_bytes > MAX_ROWS) return true;
    return row_bytes + row_bytes / 1000 > FUZZ_ALLOCATION_LIMIT;
}

void check_outcome(const Expectation& e, const LoadOptions& host, const LoadRecord& r) {
    if (!r.violation.empty()) fuzz_violation(r.violation);
    if (r.entry_result != 0) fuzz_violation("loader entry returned " + std::to_string(r.entry_result));
    const int32_t status = r.status;
    const bool sink_asked = r.kind != -1;
    if (!sink_asked || host.give_no_sink) {
        if (status == STATUS_OK) fuzz_violation("success without a sink");
        if (sink_asked) {
            if (status != STATUS_FAILED) fuzz_violation("no sink, yet status " + std::to_string(status));
            return;
        }
        if (e.end.sink && (!limits_may_refuse(e) || status != STATUS_FAILED))
            fuzz_violation("a readable layout asked for no sink, status " + std::to_string(status));
        if (!e.end.sink && status != e.end.status)
            fuzz_violation("no layout or a bad palette, status " + std::to_string(status) + ", expected " +
                           std::to_string(e.end.status));
        return;
    }
    if (r.finish_argument == -1) fuzz_violation("sink not finished");
    if (status != r.finish_result) fuzz_violation("the job does not keep what finish returned");
    if (!e.end.sink) fuzz_violation("a sink for a file that names no readable layout");
    if (r.kind != e.kind) fuzz_violation("kind " + std::to_string(r.kind) + ", expected " + std::to_string(e.kind));
    if (r.width != e.width || r.height != e.height) fuzz_violation("set_size differs from the header");
    if (r.kind == KIND_INDEXED8 &&
        (r.palette_entries != 256 || std::memcmp(r.palette.data(), e.palette, sizeof e.palette) != 0))
        fuzz_violation("the palette sent differs from the file's");
    const int64_t refuse = host.refuse_row;
    if (refuse < int64_t(e.end.rows)) {
        if (int64_t(r.rows.size()) != refuse + 1 || r.finish_argument != STATUS_FAILED)
            fuzz_violation("refused row " + std::to_string(refuse) + ": " + std::to_string(r.rows.size()) +
                           " rows, finish " + std::to_string(r.finish_argument));
        return;
    }
    if (r.rows.size() != e.end.rows)
        fuzz_violation(std::to_string(r.rows.size()) + " rows delivered, the file holds " + std::to_string(e.end.rows));
    if (r.finish_argument != e.end.status)
        fuzz_violation("finish " + std::to_string(r.finish_argument) + ", expected " + std::to_string(e.end.status));
}

std::string input_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_module();
    input_path = fuzz_scratch_path("load.dds");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_whole_file(input_path, data, size);
    LoadOptions host = host_behaviour_from(data, size);
    const Expectation e = expect(data, size);
    // Rows of the layouts whose host rows are the file's rows must be those bytes.
    if (e.end.sink && e.layout->pass_through && e.kind == e.layout->kind) {
        const uint8_t* file_rows = data + e.end.data_start;
        const uint64_t file_bytes = size - e.end.data_start;
        host.on_row = [=](int32_t row, const uint8_t* pixels, size_t bytes) {
            const uint64_t at = uint64_t(row) * bytes;
            if (at + bytes > file_bytes || (bytes != 0 && std::memcmp(pixels, file_rows + at, bytes) != 0))
                fuzz_violation("row " + std::to_string(row) + " is not the file's bytes");
        };
    } else {
        host.on_row = [](int32_t, const uint8_t*, size_t) {};  // rows are still copied whole
    }
    const LoadRecord r = load_with(fuzz_module(), input_path, host);
    check_outcome(e, host, r);
    return 0;
}
