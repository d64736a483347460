// Fuzz target: the saver driven by a host that makes arbitrary sequences of
// sink calls (sizes, rows at any index, palette entries at any index, finish,
// attributes), decoded from the input, onto a disk of a size the input also
// chooses. A model of the row writer predicts every result and the exact bytes
// of the file, which is then compared. The module is the fault-injection
// variant: its write budget is the disk, so a full disk is exact, not a guess.
//
// Where the rules leave the reaction to a bad call open (a negative row, a
// palette index past 255, a size change after the first row, a row too large
// to hold), the model accepts a refusal that latches the failure or one that
// does not, and learns which from the next result; a call that may have
// changed the file in a way it cannot predict ends the exact comparison.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_env.h"
#include "platform/fault_injection.h"
#include "plugin/module_descriptor.h"
#include "tests/support/saved_file.h"
#include "tools/host/host_jobs.h"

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
    static constexpr uint32_t SPECIAL[] = {0, 1, 4096, 65535, 1u << 20, 1u << 28, 0x40000000, 0x55555556,
                                           0x7fffffff, 0x80000000, 0xffffffff, 0x10000000, 0x15555556};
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

// The header a save of `kind` must start with, from the tests' per-kind table.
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

struct WriterModel {
    int32_t kind;
    bool failed = false;
    bool may_have_latched = false;  // a refusal that might or might not have latched
    bool exact = true;              // false once the file can no longer be predicted
    bool header_written = false;
    uint32_t width = 0, height = 0;
    std::string palette;
    std::string file;            // the bytes the file must hold
    uint64_t rows_in_file = 0;   // data rows in it, fillers included
    uint64_t disk_left = 0;      // bytes the writes may still take

    explicit WriterModel(int32_t k, uint64_t disk) : kind(k), palette(1024, '\0'), disk_left(disk) {
        if (kind == KIND_INDEXED8)
            for (size_t i = 3; i < 1024; i += 4) palette[i] = char(255);
    }
    uint64_t row_size() const { return uint64_t(width) * expected_kind_header(kind).file_pixel_bytes(); }
    uint64_t data_start() const { return expected_kind_header(kind).data_start; }

    // One write call of the saver at `offset`: whole, or (disk full) nothing.
    bool write(uint64_t offset, const std::string& bytes) {
        if (bytes.size() > disk_left) return false;
        disk_left -= bytes.size();
        if (file.size() < offset + bytes.size()) file.resize(size_t(offset + bytes.size()));
        file.replace(size_t(offset), bytes.size(), bytes);
        return true;
    }
    bool write_row(uint64_t row, const std::string& data) { return write(data_start() + row * data.size(), data); }

    // put_row's writes: the header (and palette) first, fillers up to the row,
    // then the row. False at the first write the disk has no room for.
    bool place_row(int32_t row, const std::string& data) {
        if (!header_written) {
            header_written = true;
            if (!write(0, header_text(kind, width, height))) return false;
            if (kind == KIND_INDEXED8 && !write(128, palette)) return false;
        }
        for (; rows_in_file < uint64_t(row); ++rows_in_file)
            if (!write_row(rows_in_file, data)) return false;
        if (!write_row(uint64_t(row), data)) return false;
        rows_in_file = std::max<uint64_t>(rows_in_file, uint64_t(row) + 1);
        return true;
    }

    // A result that reveals the status: 0 or 99.
    void observe(int32_t result, const char* call) {
        if (result == (failed ? STATUS_FAILED : STATUS_OK)) {
            if (!failed) may_have_latched = false;
            return;
        }
        if (result == STATUS_FAILED && (may_have_latched || !exact)) {
            failed = true;
            return;
        }
        fuzz_violation(std::string(call) + " returned " + std::to_string(result) + ", expected " +
                       std::to_string(failed ? STATUS_FAILED : STATUS_OK));
    }
};

struct SaveRun {
    InputReader in;
    WriterModel model;
    int32_t next_row = 0;
    uint32_t host_width = 0;  // the width the host last announced: its rows are this wide
    bool size_set = false;
    std::vector<uint8_t> host_row = {};

    void set_size(ImageSink& sink) {
        const uint32_t w = decode_side(in), h = decode_side(in);
        sink_set_size(sink, w, h);
        host_width = w;
        if (model.failed) return;
        size_set = true;
        if (model.header_written) {
            // Ignored or failing: both allowed; the file then holds the first size.
            model.may_have_latched = true;
            model.exact = false;
            return;
        }
        model.width = w;
        model.height = h;
        if (model.row_size() > (uint64_t(1) << 26)) model.may_have_latched = true;  // too large to hold, perhaps
    }

    void put_row(ImageSink& sink, int32_t row) {
        const uint64_t host_bytes = uint64_t(host_width) * kind_bytes_per_pixel[model.kind];
        if (host_bytes > MAX_HOST_ROW_BYTES) return;  // this host keeps no row that large
        host_row.resize(size_t(host_bytes));
        for (uint8_t& b : host_row) b = in.u8();
        const int32_t result = sink_put_row(sink, row, host_row.data());
        if (model.failed) return model.observe(result, "put_row after a failure");
        if (model.width == 0) {
            if (result != STATUS_FAILED && !(model.may_have_latched && result != 0))
                fuzz_violation("put_row without a width returned " + std::to_string(result));
            model.failed = true;
            return;
        }
        if (row < 0) {
            if (result == STATUS_OK) fuzz_violation("negative row " + std::to_string(row) + " accepted");
            model.may_have_latched = true;
            if (!model.header_written) model.exact = false;  // the header may or may not be out
            return;
        }
        if (row == INT32_MAX) {
            // The row after it has no index: refused, or written until the disk is full.
            if (result == STATUS_OK) fuzz_violation("row 2^31 - 1 accepted");
            model.may_have_latched = true;
            model.exact = false;
            return;
        }
        if (!model.exact) {
            if (result != STATUS_OK && result != STATUS_FAILED) fuzz_violation("put_row returned " + std::to_string(result));
            if (result == STATUS_FAILED) model.failed = true;
            return;
        }
        if (result == STATUS_FAILED && model.may_have_latched) {
            // Refused by an earlier latch (nothing written), or by a full disk
            // after part of the writes: only the first is exact.
            WriterModel after = model;
            if (!after.place_row(row, file_row(model.kind, host_row, model.width))) model.exact = false;
            model.failed = true;
            return;
        }
        if (!model.place_row(row, file_row(model.kind, host_row, model.width))) {
            if (result != STATUS_FAILED) fuzz_violation("put_row on a full disk returned " + std::to_string(result));
            model.failed = true;
            return;
        }
        model.observe(result, "put_row");
        next_row = row + 1;
    }

    void set_palette_entry(ImageSink& sink) {
        const uint8_t b = in.u8();
        const uint32_t index = b < 250 ? in.u8() : (b == 250 ? 256 : b == 251 ? 0xffffffff : in.u32());
        uint8_t entry[4];
        for (uint8_t& e : entry) e = in.u8();
        sink_set_palette_entry(sink, index, entry);
        if (model.failed) return;
        if (index > 255) {
            model.may_have_latched = true;
            return;
        }
        if (!model.header_written) std::memcpy(&model.palette[size_t(index) * 4], entry, 3);
    }

    void finish(ImageSink& sink) {
        const uint8_t b = in.u8();
        const int32_t value = b < 192 ? 0 : b < 254 ? 1 : int32_t(in.u32());
        const int32_t result = sink_finish(sink, value);
        if (value != 0) {
            if (result != STATUS_FAILED) fuzz_violation("finish(" + std::to_string(value) + ") returned " + std::to_string(result));
            model.failed = true;
            model.may_have_latched = false;
            return;
        }
        model.observe(result, "finish(0)");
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

// The rules let a save with rows missing (or none at all) report success; a
// saver may also refuse to call such a file complete, and may write the header
// of an image without rows. Both readings are accepted, nothing else.
void check_file(const WriterModel& model, bool size_set, int32_t status) {
    if (status != STATUS_OK && status != STATUS_FAILED) fuzz_violation("job status " + std::to_string(status));
    if (model.failed && status != STATUS_FAILED) fuzz_violation("a failed save reported " + std::to_string(status));
    const bool complete = model.header_written && model.rows_in_file >= model.height;
    if (model.exact && !model.may_have_latched && complete && status != (model.failed ? STATUS_FAILED : STATUS_OK))
        fuzz_violation("job status " + std::to_string(status) + " for a complete file");
    bool exists = false;
    const std::string file = read_whole_file(output_path, exists);
    if (!exists) fuzz_violation("no file written");
    if (file.size() > DISK_BYTES) fuzz_violation("file larger than the disk");
    if (!model.exact) {
        if (file.size() >= 4 && file.compare(0, 4, "DDS ") != 0) fuzz_violation("file without magic");
        return;
    }
    const std::string& expected = model.file;
    if (file == expected) return;
    if (!model.header_written && size_set && !model.failed && model.height == 0) {
        std::string header_only = header_text(model.kind, model.width, model.height);
        if (model.kind == KIND_INDEXED8) header_only += model.palette;
        // A full disk may leave the header without its palette, or nothing.
        if (file == header_only || file.empty() || file == header_only.substr(0, 128)) return;
    }
    size_t first = 0;
    while (first < file.size() && first < expected.size() && file[first] == expected[first]) ++first;
    fuzz_violation("file of " + std::to_string(file.size()) + " bytes, the model has " +
                   std::to_string(expected.size()) + "; first difference at byte " + std::to_string(first));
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
    SaveRun run{in, WriterModel(kind, disk), 0, 0, false};
    const SaveRecord r = save_with(
        fuzz_module(), output_path, kind, [&](ImageSink& sink) { run.script(sink); }, SaveOptions{command});
    if (r.entry_result != 0 || r.export_calls != 1 || r.third_argument != 0)
        fuzz_violation("saver entry: result " + std::to_string(r.entry_result) + ", export calls " +
                       std::to_string(r.export_calls));
    check_file(run.model, run.size_set, r.status);
    return 0;
}
