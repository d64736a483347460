// Fuzz target: arbitrary bytes as a ".dds" file, loaded through the module's
// loader entry by a host whose sink checks every call it receives against the
// sink contract, and whose outcome is checked against what the file allows:
// how many rows it holds, which status that gives, which kind it asks for.
//
// The whole input is the file. Host behaviour comes from its last three bytes
// (which are also file bytes): command 2 or 3, no sink, a refused row, a finish
// that returns another status. Real sample files therefore seed it unchanged.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dds/dds_header.h"
#include "dds/pixel_layout.h"
#include "fuzz/fuzz_env.h"
#include "plugin/module_descriptor.h"

namespace {

// The host refuses rows from here on, so a header of width 0 and height 2^31
// (every row complete at zero bytes) ends in bounded time.
constexpr int64_t HOST_ROW_CAP = int64_t(1) << 16;

// Host kind per layout, in PixelLayout order; P8 is told apart by its palette.
constexpr int32_t KIND_OF_LAYOUT[PIXEL_LAYOUT_COUNT] = {
    KIND_RGBA8, KIND_RGB8, KIND_RGBA8, KIND_RGB8, KIND_RGB_F32, KIND_RGBA_F32, KIND_RGBA_F32,  // 32-bit
    KIND_RGB8, KIND_RGB8,                                                                     // 24-bit
    KIND_RGB8, KIND_RGBA8, KIND_RGB8, KIND_RGBA8, KIND_RGB8, KIND_RGBA8, KIND_MONO_F32,       // 16-bit
    KIND_RGBA8, KIND_RGBA8,                                                                   // A8R3G3B2, A8P8
    KIND_MONO8, KIND_INDEXED8, KIND_MONO8, KIND_RGB8, KIND_RGBA8,                             // 8-bit
    KIND_RGBA_F32, KIND_MONO_F32, KIND_RGB_F32, KIND_RGBA_F32, KIND_MONO_F32, KIND_RGB_F32,   // FourCC
    KIND_RGBA_F32,
    KIND_RGBA8, KIND_RGBA8, KIND_RGBA8, KIND_RGBA8, KIND_RGBA8,  // DXT1 to DXT5
};

struct HostBehaviour {
    int32_t command = CMD_RUN;
    bool give_no_sink = false;
    int64_t refuse_row = HOST_ROW_CAP;
    bool override_finish = false;
    int32_t finish_result = 0;
};

HostBehaviour behaviour_from(const uint8_t* data, size_t size) {
    HostBehaviour b;
    const uint8_t last = size > 0 ? data[size - 1] : 0;
    const uint8_t second = size > 1 ? data[size - 2] : 0;
    const uint8_t third = size > 2 ? data[size - 3] : 0;
    b.command = (last & 0x01) ? CMD_RUN_TEXT : CMD_RUN;
    b.give_no_sink = (last & 0x0e) == 0x0e;
    if (last & 0x10) b.refuse_row = second;
    b.override_finish = (last & 0x60) == 0x60;
    b.finish_result = int8_t(third);
    return b;
}

uint32_t u32_at(const uint8_t* data, size_t offset) {
    return uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 | uint32_t(data[offset + 2]) << 16 |
           uint32_t(data[offset + 3]) << 24;
}

// The host: one sink, a state machine over the calls it may receive.
struct CheckingHost {
    HostBehaviour behaviour;
    ImageSink sink{};
    int creates = 0;
    bool sized = false, finished = false, released = false;
    int32_t kind = -1;
    uint32_t width = 0, height = 0;
    int attributes = 0;
    int palette_entries = 0;
    std::vector<uint8_t> palette = std::vector<uint8_t>(1024, 0);
    int64_t rows = 0;  // rows delivered, which must be rows 0 .. rows-1
    bool refused = false;
    int32_t finish_argument = -1, finish_returned = -1;
    std::vector<uint8_t> row_copy;
    // Set for layouts whose host rows are the file's rows, byte for byte.
    const uint8_t* pass_through_rows = nullptr;
    size_t pass_through_bytes = 0;

    void require_open(const char* call) const {
        if (creates == 0 || behaviour.give_no_sink) fuzz_violation(std::string(call) + " without a sink");
        if (finished) fuzz_violation(std::string(call) + " after finish");
        if (released) fuzz_violation(std::string(call) + " after release_sink");
    }
    uint64_t row_bytes() const { return uint64_t(width) * kind_bytes_per_pixel[kind]; }
};

CheckingHost& host_of(void* user_data) { return *static_cast<CheckingHost*>(user_data); }

void on_set_size(void* user_data, uint32_t width, uint32_t height) {
    CheckingHost& h = host_of(user_data);
    h.require_open("set_size");
    if (h.sized) fuzz_violation("set_size twice");
    h.sized = true;
    h.width = width;
    h.height = height;
}

void on_set_attribute(void* user_data, int32_t id, uintptr_t value, double number) {
    CheckingHost& h = host_of(user_data);
    h.require_open("set_attribute");
    if (!h.sized || h.kind != KIND_INDEXED8 || h.attributes != 0 || h.palette_entries != 0 || h.rows != 0)
        fuzz_violation("set_attribute out of place");
    if (id != ATTR_PALETTE_SIZE) fuzz_violation("attribute id " + std::to_string(id));
    ++h.attributes;
    if (h.behaviour.command == CMD_RUN_TEXT) {
        if (std::strcmp(reinterpret_cast<const char*>(value), "256") != 0)
            fuzz_violation("palette size text is not \"256\"");
    } else if (value != 256 || number != 0.0) {
        fuzz_violation("palette size attribute " + std::to_string(value));
    }
}

void on_set_palette_entry(void* user_data, uint32_t index, const uint8_t* entry) {
    CheckingHost& h = host_of(user_data);
    h.require_open("set_palette_entry");
    if (h.kind != KIND_INDEXED8 || h.attributes != 1 || h.rows != 0) fuzz_violation("palette entry out of place");
    if (index != uint32_t(h.palette_entries)) fuzz_violation("palette entry " + std::to_string(index) + " out of order");
    std::memcpy(&h.palette[size_t(index) * 4], entry, 4);
    if (entry[3] != 255) fuzz_violation("an indexed image's palette entry has alpha other than 255");
    ++h.palette_entries;
}

int32_t on_put_row(void* user_data, int32_t row, const void* pixels) {
    CheckingHost& h = host_of(user_data);
    h.require_open("put_row");
    if (!h.sized) fuzz_violation("put_row before set_size");
    if (h.kind == KIND_INDEXED8 && h.palette_entries != 256) fuzz_violation("row before the whole palette");
    if (h.refused) fuzz_violation("row after a refused row");
    if (row != h.rows) fuzz_violation("row " + std::to_string(row) + " where row " + std::to_string(h.rows) + " was due");
    if (uint32_t(row) >= h.height) fuzz_violation("row " + std::to_string(row) + " outside the image");
    // The row must be readable in full: copying it lets AddressSanitizer see.
    h.row_copy.resize(size_t(h.row_bytes()));
    if (!h.row_copy.empty()) std::memcpy(h.row_copy.data(), pixels, h.row_copy.size());
    if (h.pass_through_rows != nullptr) {
        const uint64_t at = uint64_t(row) * h.row_copy.size();
        if (at + h.row_copy.size() > h.pass_through_bytes ||
            (!h.row_copy.empty() && std::memcmp(h.row_copy.data(), h.pass_through_rows + at, h.row_copy.size()) != 0))
            fuzz_violation("row " + std::to_string(row) + " is not the file's bytes");
    }
    ++h.rows;
    if (row >= h.behaviour.refuse_row) {
        h.refused = true;
        return 1;
    }
    return 0;
}

int32_t on_finish(void* user_data, int32_t status) {
    CheckingHost& h = host_of(user_data);
    h.require_open("finish");
    if (!h.sized) fuzz_violation("finish before set_size");
    if (status != STATUS_OK && status != STATUS_READ_ERROR && status != STATUS_FAILED)
        fuzz_violation("finish with status " + std::to_string(status));
    h.finished = true;
    h.finish_argument = status;
    h.finish_returned = h.behaviour.override_finish ? h.behaviour.finish_result : status;
    return h.finish_returned;
}

ImageSink* on_create_sink(void* user_data, int32_t kind) {
    CheckingHost& h = host_of(user_data);
    if (++h.creates != 1) fuzz_violation("create_sink twice");
    if (!is_image_kind(kind)) fuzz_violation("create_sink with kind " + std::to_string(kind));
    h.kind = kind;
    if (h.behaviour.give_no_sink) return nullptr;
    h.sink = ImageSink{kind, 0, &h, on_finish, on_set_size, on_set_attribute, on_put_row, on_set_palette_entry};
    return &h.sink;
}

void on_release_sink(void* user_data, ImageSink* sink) {
    CheckingHost& h = host_of(user_data);
    if (sink != &h.sink || h.creates != 1 || h.behaviour.give_no_sink) fuzz_violation("release of a foreign sink");
    if (!h.finished) fuzz_violation("release_sink before finish");
    if (h.released) fuzz_violation("release_sink twice");
    h.released = true;
}

// What a file of `size` bytes allows, by the layout its header names.
struct Expectation {
    const PixelLayoutInfo* layout = nullptr;
    bool palette_too_long = false, palette_short = false;
    int32_t kind = -1;
    uint64_t data_start = 128;
    uint64_t rows_in_file = 0;   // complete rows the file holds, at most the height
    bool complete = false;       // every row (or block row) is there
    uint64_t buffer_estimate = 0;  // file row and host row (four for a block row)
    std::vector<uint8_t> palette;  // P8: the 256 entries as filled from the file
};

Expectation expect(const uint8_t* data, size_t size) {
    Expectation e;
    if (size < 128 || u32_at(data, 0) != DDS_MAGIC) return e;
    DdsPixelFormat pf;
    std::memcpy(&pf, data + 76, sizeof pf);
    e.layout = find_pixel_layout(pf);
    if (e.layout == nullptr) return e;
    const uint64_t height = u32_at(data, 12), width = u32_at(data, 16);
    const PixelLayout layout = e.layout->layout;
    e.kind = KIND_OF_LAYOUT[int(layout)];
    const uint64_t available = size - 128;
    if (layout >= PixelLayout::DXT1) {
        const uint64_t bw = width == 0 ? 1 : (width + 3) / 4, bh = height == 0 ? 1 : (height + 3) / 4;
        const uint64_t block_rows = available / (bw * e.layout->file_bytes);
        e.rows_in_file = std::min(height, block_rows * 4);
        e.complete = block_rows >= bh;
        e.buffer_estimate = bw * (e.layout->file_bytes + 64);
        return e;
    }
    const bool palette_layout = layout == PixelLayout::P8 || layout == PixelLayout::A8P8;
    if (palette_layout) {
        const uint32_t length = u32_at(data, 20);
        if (length > 1024) {
            e.palette_too_long = true;
            return e;
        }
        if (available < length) {
            e.palette_short = true;
            return e;
        }
        e.data_start = 128 + length;
        e.palette.assign(1024, 0);
        for (size_t i = 3; i < 1024; i += 4) e.palette[i] = 255;
        std::memcpy(e.palette.data(), data + 128, length);
        if (layout == PixelLayout::P8)
            for (size_t i = 3; i < 1024; i += 4)
                if (e.palette[i] != 255) e.kind = KIND_RGBA8;
    }
    const uint64_t row_bytes = width * e.layout->file_bytes;
    const uint64_t in_file = row_bytes == 0 ? height : (size - e.data_start) / row_bytes;
    e.rows_in_file = std::min(height, in_file);
    e.complete = e.rows_in_file == height;
    e.buffer_estimate = width * (e.layout->file_bytes + kind_bytes_per_pixel[e.kind]);
    return e;
}

// Whether the loader may refuse a readable header with STATUS_FAILED before
// asking for a sink: beyond its limits (a side over 2^31 - 1, or file and host
// row together over 2^32 - 1 bytes), or when the rows do not fit under the
// allocation limit here. The loader may align and space its rows within its
// buffer, which for rows that large is well under a thousandth of them.
bool may_be_refused(uint64_t width, uint64_t height, uint64_t row_bytes) {
    constexpr uint64_t MAX_SIDE = 0x7fffffff, MAX_ROWS = 0xffffffff;
    if (width > MAX_SIDE || height > MAX_SIDE || row_bytes > MAX_ROWS) return true;
    return row_bytes + row_bytes / 1000 > FUZZ_ALLOCATION_LIMIT;
}

bool passes_rows_through(const Expectation& e) {
    switch (e.layout->layout) {
    case PixelLayout::A8B8G8R8:
    case PixelLayout::B8G8R8:
    case PixelLayout::A8:
    case PixelLayout::L8:
    case PixelLayout::R32F:
    case PixelLayout::A32B32G32R32F: return true;
    case PixelLayout::P8: return e.kind == KIND_INDEXED8;
    default: return false;
    }
}

void check_outcome(const uint8_t* data, size_t size, const CheckingHost& h, int32_t status) {
    const Expectation e = expect(data, size);
    if (h.creates == 0 || h.behaviour.give_no_sink) {
        if (status == STATUS_OK) fuzz_violation("success without a sink");
        if (h.behaviour.give_no_sink && h.creates == 1 && status != STATUS_FAILED)
            fuzz_violation("no sink, yet status " + std::to_string(status));
        if (h.creates == 1) return;
        if (e.layout == nullptr) {
            if (status != STATUS_UNSUPPORTED) fuzz_violation("unreadable header, status " + std::to_string(status));
        } else if (e.palette_too_long || e.palette_short) {
            if (status != STATUS_FAILED) fuzz_violation("bad palette, status " + std::to_string(status));
        } else {
            if (!may_be_refused(u32_at(data, 16), u32_at(data, 12), e.buffer_estimate) || status != STATUS_FAILED)
                fuzz_violation("a readable layout asked for no sink, status " + std::to_string(status));
        }
        return;
    }
    if (!h.finished || !h.released) fuzz_violation("sink not finished and released");
    if (status != h.finish_returned) fuzz_violation("the job does not keep what finish returned");
    if (e.layout == nullptr || e.palette_too_long || e.palette_short)
        fuzz_violation("a sink for a file that names no readable layout");
    if (h.kind != e.kind) fuzz_violation("kind " + std::to_string(h.kind) + ", expected " + std::to_string(e.kind));
    if (h.width != u32_at(data, 16) || h.height != u32_at(data, 12)) fuzz_violation("set_size differs from the header");
    if (h.kind == KIND_INDEXED8 && (h.palette_entries != 256 || h.palette != e.palette))
        fuzz_violation("the palette sent differs from the file's");
    const int64_t refuse = h.behaviour.refuse_row;
    if (refuse < int64_t(e.rows_in_file)) {
        if (h.rows != refuse + 1 || h.finish_argument != STATUS_FAILED)
            fuzz_violation("refused row " + std::to_string(refuse) + ": " + std::to_string(h.rows) +
                           " rows, finish " + std::to_string(h.finish_argument));
        return;
    }
    if (uint64_t(h.rows) != e.rows_in_file)
        fuzz_violation(std::to_string(h.rows) + " rows delivered, the file holds " + std::to_string(e.rows_in_file));
    const int32_t due = e.complete ? STATUS_OK : STATUS_READ_ERROR;
    if (h.finish_argument != due)
        fuzz_violation("finish " + std::to_string(h.finish_argument) + ", expected " + std::to_string(due));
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
    CheckingHost host;
    host.behaviour = behaviour_from(data, size);
    const Expectation e = expect(data, size);
    if (e.layout != nullptr && e.data_start <= size && passes_rows_through(e)) {
        host.pass_through_rows = data + e.data_start;
        host.pass_through_bytes = size - size_t(e.data_start);
    }
    LoadJob job{};
    job.user_data = &host;
    job.status = -777;
    job.file_name = input_path.c_str();
    job.create_sink = on_create_sink;
    job.release_sink = on_release_sink;
    const int32_t result = fuzz_module().loader()(host.behaviour.command, 0, &job);
    if (result != 0) fuzz_violation("loader entry returned " + std::to_string(result));
    check_outcome(data, size, host, job.status);
    return 0;
}
