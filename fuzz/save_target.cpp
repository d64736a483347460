// Fuzz target: the saver driven by a host that makes arbitrary sequences of
// sink calls (sizes, rows at any index, palette entries at any index, finish,
// attributes), decoded from the input, onto a disk of a size the input also
// chooses. A model of the row writer predicts every result and the exact bytes
// of the file, which is then compared. The module is the fault-injection
// variant: its write budget is the disk, so a full disk is exact, not a guess.
//
// The model is the saver's own deterministic behaviour, one answer per call:
// a row index that cannot be placed (negative, or 2^31 - 1, which no row could
// follow), a width of 0, a size change after the first row, a row size beyond
// 32 bits and a failed row-buffer allocation all latch the failure; a palette
// index past 255 is ignored. Only a row buffer within a few KiB of the
// allocation limit (whose refusal depends on the allocator's own overhead)
// ends the exact comparison.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_env.h"
#include "plugin/fault_control.h"
#include "plugin/module_descriptor.h"
#include "tools/file_format/saved_file.h"
#include "tools/host/host_jobs.h"

using namespace file_format;

namespace {

// The largest disk: bytes that all writes of one save may take together.
constexpr uint64_t DISK_BYTES = uint64_t(64) << 10;
constexpr uint64_t MAX_HOST_ROW_BYTES = uint64_t(1) << 16;

// Reads the input as a stream of values; zeros once it runs out.
struct InputReader {
    const uint8_t* data;
    size_t size, at = 0;
    bool empty() const { return at >= size; }
    uint8_t u8() { return at < size ? data[at++] : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(u8()) << (8 * i);
        return v;
    }
};

uint32_t decode_side(InputReader& in) {
    static constexpr uint32_t SPECIAL[] = {0,          1,          4096,       65535,      1u << 20,
                                           1u << 28,   0x40000000, 0x55555556, 0x7fffffff, 0x80000000,
                                           0xffffffff, 0x10000000, 0x15555556};
    const uint8_t b = in.u8();
    if (b < 240) return b % 33;
    if (b == 255) return in.u32();
    return SPECIAL[(b - 240) % std::size(SPECIAL)];
}

int32_t decode_row(InputReader& in) {
    static constexpr int32_t SPECIAL[] = {-1, INT32_MIN, INT32_MAX, 1 << 20, 1 << 24, -2, 100000, 65535};
    const uint8_t b = in.u8();
    if (b < 224) return b % 24;
    if (b == 255) return int32_t(in.u32());
    return SPECIAL[(b - 224) % std::size(SPECIAL)];
}

// The header a save of `kind` must start with, from the kit's per-kind table.
std::string header_text(int32_t kind, uint32_t width, uint32_t height) {
    const Bytes header = expected_header(kind, width, height);
    return std::string(header.begin(), header.end());
}

// A host row as the file must hold it.
std::string file_row(int32_t kind, const std::vector<uint8_t>& host, uint32_t width) {
    std::string out;
    const uint8_t* p = host.data();
    switch (kind) {
    case KIND_RGB8:
        for (uint32_t x = 0; x < width; ++x, p += 3) out += {char(p[2]), char(p[1]), char(p[0])};
        return out;
    case KIND_RGBA8:
        for (uint32_t x = 0; x < width; ++x, p += 4) out += {char(p[2]), char(p[1]), char(p[0]), char(p[3])};
        return out;
    case KIND_RGB_F32:
        for (uint32_t x = 0; x < width; ++x, p += 12) {
            out.append(reinterpret_cast<const char*>(p), 12);
            out += {'\0', '\0', char(0x80), char(0x3f)};  // 1.0f, little-endian
        }
        return out;
    default: return std::string(reinterpret_cast<const char*>(p), host.size());
    }
}

// The saver's host row is converted (and needs a row buffer) for these kinds.
bool converts_rows(int32_t kind) { return kind == KIND_RGB8 || kind == KIND_RGBA8 || kind == KIND_RGB_F32; }

// A row buffer this close to the allocation limit may go either way.
constexpr uint64_t ALLOCATION_SLACK = 4096;

struct WriterModel {
    int32_t kind;
    bool failed = false;
    bool exact = true;  // false once the file can no longer be predicted
    bool header_written = false;
    bool size_set = false;
    uint32_t width = 0, height = 0;
    std::string palette;
    std::string file;           // the bytes the file must hold
    uint64_t rows_in_file = 0;  // data rows in it, fillers included
    uint64_t disk_left = 0;     // bytes the writes may still take

    // The kind's file facts, looked up once: a run may write many thousands
    // of rows, and the lookup by name under the sanitizers made a single
    // input take minutes.
    uint64_t pixel_bytes = 0, rows_start = 0;

    explicit WriterModel(int32_t k, uint64_t disk)
        : kind(k),
          palette(1024, '\0'),
          disk_left(disk),
          pixel_bytes(saved_kind(k).file_pixel_bytes()),
          rows_start(saved_kind(k).data_start()) {
        if (kind == KIND_INDEXED8)
            for (size_t i = 3; i < 1024; i += 4) palette[i] = char(255);
    }
    uint64_t row_size() const { return uint64_t(width) * pixel_bytes; }
    uint64_t data_start() const { return rows_start; }

    // One write call of the saver at `offset`: whole, or (disk full) nothing.
    bool write(uint64_t offset, const std::string& bytes) {
        if (bytes.size() > disk_left) return false;
        disk_left -= bytes.size();
        if (file.size() < offset + bytes.size()) file.resize(size_t(offset + bytes.size()));
        std::memcpy(file.data() + offset, bytes.data(), bytes.size());
        return true;
    }
    bool write_row(uint64_t row, const std::string& data) { return write(data_start() + row * data.size(), data); }
    bool write_header() {
        header_written = true;
        if (!write(0, header_text(kind, width, height))) return false;
        return kind != KIND_INDEXED8 || write(128, palette);
    }

    void set_size(uint32_t w, uint32_t h) {
        if (failed) return;
        if (header_written) {
            failed = true;  // the file keeps the first size
            return;
        }
        width = w;
        height = h;
        size_set = true;
        if (row_size() > UINT32_MAX) failed = true;
        if (failed || w == 0 || !converts_rows(kind)) return;
        if (row_size() + ALLOCATION_SLACK > FUZZ_ALLOCATION_LIMIT && row_size() <= FUZZ_ALLOCATION_LIMIT) exact = false;
        if (row_size() > FUZZ_ALLOCATION_LIMIT) failed = true;
    }

    // put_row: the header (and palette) first, fillers up to the row, then the
    // row; the result it must return.
    int32_t put_row(int32_t row, const std::string& data) {
        if (failed) return STATUS_FAILED;
        if (width == 0 || row < 0 || row == INT32_MAX) return fail();
        if (!header_written && !write_header()) return fail();
        for (; rows_in_file < uint64_t(row); ++rows_in_file)
            if (!write_row(rows_in_file, data)) return fail();
        if (!write_row(uint64_t(row), data)) return fail();
        rows_in_file = std::max<uint64_t>(rows_in_file, uint64_t(row) + 1);
        return STATUS_OK;
    }

    int32_t finish(int32_t value) {
        if (value != 0) failed = true;
        return failed ? STATUS_FAILED : STATUS_OK;
    }

    // What the saver does when the host's export returns: a sized image of
    // height 0 still gets its header; any other image must be complete.
    void complete() {
        if (failed) return;
        if (!header_written && size_set && height == 0) {
            if (!write_header()) failed = true;
            return;
        }
        if (!header_written || rows_in_file < height) failed = true;
    }

    int32_t fail() {
        failed = true;
        return STATUS_FAILED;
    }
};

struct SaveRun {
    InputReader in;
    WriterModel model;
    int32_t next_row = 0;
    uint32_t host_width = 0;  // the width the host last announced: its rows are this wide
    std::vector<uint8_t> host_row = {};

    void expect_result(int32_t result, int32_t predicted, const char* call) {
        if (model.exact && result != predicted)
            fuzz_violation(std::string(call) + " returned " + std::to_string(result) + ", the model says " +
                           std::to_string(predicted));
        if (!model.exact && result != STATUS_OK && result != STATUS_FAILED)
            fuzz_violation(std::string(call) + " returned " + std::to_string(result));
        if (result == STATUS_FAILED) model.failed = true;
    }

    void set_size(ImageSink& sink) {
        const uint32_t w = decode_side(in), h = decode_side(in);
        sink_set_size(sink, w, h);
        host_width = w;
        model.set_size(w, h);
    }

    void put_row(ImageSink& sink, int32_t row) {
        const uint64_t host_bytes = uint64_t(host_width) * kind_bytes_per_pixel[model.kind];
        if (host_bytes > MAX_HOST_ROW_BYTES) return;  // this host keeps no row that large
        host_row.resize(size_t(host_bytes));
        for (uint8_t& b : host_row) b = in.u8();
        const int32_t result = sink_put_row(sink, row, host_row.data());
        const int32_t predicted = model.failed || model.width == 0 || !model.exact
                                      ? model.put_row(row, std::string())
                                      : model.put_row(row, file_row(model.kind, host_row, model.width));
        expect_result(result, predicted, "put_row");
        if (result == STATUS_OK) next_row = row + 1;
    }

    void set_palette_entry(ImageSink& sink) {
        const uint8_t b = in.u8();
        const uint32_t index = b < 250 ? in.u8() : (b == 250 ? 256 : b == 251 ? 0xffffffff : in.u32());
        uint8_t entry[4];
        for (uint8_t& e : entry) e = in.u8();
        sink_set_palette_entry(sink, index, entry);
        if (!model.failed && index <= 255 && !model.header_written)
            std::memcpy(&model.palette[size_t(index) * 4], entry, 3);
    }

    void finish(ImageSink& sink) {
        const uint8_t b = in.u8();
        const int32_t value = b < 192 ? 0 : b < 254 ? 1 : int32_t(in.u32());
        expect_result(sink_finish(sink, value), model.finish(value), "finish");
    }

    void script(ImageSink& sink) {
        if (sink.kind != model.kind) fuzz_violation("the lent sink has kind " + std::to_string(sink.kind));
        for (int calls = 0; calls < 512 && !in.empty(); ++calls) {
            const uint8_t op = in.u8() % 16;
            if (op < 2) set_size(sink);
            else if (op < 10) put_row(sink, decode_row(in));
            else if (op < 12) set_palette_entry(sink);
            else if (op == 12) finish(sink);
            else if (op == 13) sink.set_attribute(sink.user_data, int32_t(in.u32()), uintptr_t(in.u32()), 0.5);
            else put_row(sink, next_row);
        }
    }
};

std::string output_path;

// The job's status and the file, against the model after the save's end.
void check_file(WriterModel& model, int32_t status) {
    model.complete();
    bool exists = false;
    const std::string file = read_whole_file(output_path, exists);
    if (!exists) fuzz_violation("no file written");
    if (file.size() > DISK_BYTES) fuzz_violation("file larger than the disk");
    if (!model.exact) {
        if (status != STATUS_OK && status != STATUS_FAILED) fuzz_violation("job status " + std::to_string(status));
        return;
    }
    const int32_t predicted = model.failed ? STATUS_FAILED : STATUS_OK;
    if (status != predicted)
        fuzz_violation("job status " + std::to_string(status) + ", the model says " + std::to_string(predicted));
    if (file == model.file) return;
    size_t first = 0;
    while (first < file.size() && first < model.file.size() && file[first] == model.file[first]) ++first;
    fuzz_violation("file of " + std::to_string(file.size()) + " bytes, the model has " +
                   std::to_string(model.file.size()) + "; first difference at byte " + std::to_string(first));
}

fault_injection::Control* faults = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const auto control = reinterpret_cast<fault_injection::ControlFunction>(
        fuzz_module().symbol(fault_injection::CONTROL_FUNCTION_NAME));
    if (control == nullptr) fuzz_violation("the module has no fault control; the saver target needs QV_DDS_faults");
    faults = control();
    output_path = fuzz_scratch_path("save.dds");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputReader in{data, size};
    const uint8_t k = in.u8();
    const int32_t kind = k < 250 ? k % 7 : k == 250 ? 7 : k == 251 ? -1 : k == 252 ? INT32_MIN : int32_t(k);
    const uint8_t options = in.u8();
    const int32_t command = (options & 1) ? CMD_RUN_TEXT : CMD_RUN;
    // Mostly the whole disk; sometimes one that fills inside the header, the
    // palette or the first rows.
    const uint64_t disk = options < 192 ? DISK_BYTES : uint64_t(options - 192) * 23;
    *faults = fault_injection::Control{};
    faults->fail_allocations_over = int64_t(FUZZ_ALLOCATION_LIMIT);  // refused here, without a sanitizer warning
    faults->read_budget = -1;
    faults->write_budget = int64_t(disk);
    std::remove(output_path.c_str());

    if (!is_image_kind(kind)) {
        const SaveRecord r = save_with(fuzz_module(), output_path, kind, {}, SaveOptions{command});
        bool exists = false;
        read_whole_file(output_path, exists);
        if (r.entry_result != 0 || r.status != STATUS_FAILED || r.export_calls != 0 || exists)
            fuzz_violation("kind " + std::to_string(kind) + " was not refused before any file");
        return 0;
    }
    SaveRun run{in, WriterModel(kind, disk), 0, 0};
    const SaveRecord r = save_with(
        fuzz_module(), output_path, kind, [&](ImageSink& sink) { run.script(sink); }, SaveOptions{command});
    if (r.entry_result != 0 || r.export_calls != 1 || r.third_argument != 0)
        fuzz_violation("saver entry: result " + std::to_string(r.entry_result) + ", export calls " +
                       std::to_string(r.export_calls));
    check_file(run.model, r.status);
    return 0;
}
