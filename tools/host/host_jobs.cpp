/*
 * Plays the host for one load or save by a module and records what the module did with it.
 * load_with hands the loader a job whose callbacks find one shared LoadHost through user_data;
 * they check the order of the calls and copy sizes, palette and rows into the LoadRecord. The
 * order expected is create_sink, set_size, for an indexed image the palette size and 256 entries,
 * then rows from 0 up, finish and release_sink. A broken rule is noted as text and does not end
 * the load. save_with is thinner: the module calls back once it has a sink, and the caller's
 * script draws into it.
 */
#include "tools/host/host_jobs.h"

#include <chrono>
#include <cstdint>
#include <cstring>

namespace {

// The state of one load, living on load_with's stack. The module holds the address of `sink`
// inside it, so it must not move or end before the loader returns.
struct LoadHost {
    const LoadOptions& options;
    LoadRecord& record;
    ImageSink sink{};
    bool sink_out = false;  // created and not yet released
    bool finished = false;
    bool released = false;
    bool sized = false;
    bool refused = false;
    int sinks_created = 0;
    int attributes = 0;
    std::vector<uint8_t> row_copy = {};

    // Keeps the first violation alone, as later ones may merely follow from it.
    void violate(const std::string& what) {
        if (record.violation.empty()) record.violation = what;
    }
    // Every callback starts here.
    void log(HostCall call, int64_t first = 0, int64_t second = 0) {
        if (options.on_call) options.on_call(call);
        if (options.keep_events) record.events.push_back({call, first, second});
    }
    // Every call on the sink must come between create_sink and finish.
    void check_open(const char* call) {
        // Also true of a load whose sink was refused: sink_out is set only when a sink is really
        // given.
        if (!sink_out) violate(std::string(call) + " on a sink that is not out");
        if (finished) violate(std::string(call) + " after finish");
    }
    bool indexed() const { return record.kind == KIND_INDEXED8; }
};

// The bytes of a whole image of `kind`, when the host keeps one that large
// (at most `limit`): the product is checked, so sides no loader would accept
// are refused here rather than wrapped into a small allocation.
bool kept_image_bytes(uint32_t width, uint32_t height, int32_t kind, uint64_t limit, uint64_t& bytes) {
    // Must come first, because the kind indexes kind_bytes_per_pixel below.
    if (!is_image_kind(kind)) return false;
    const uint64_t pixels = uint64_t(width) * height;  // at most (2^32 - 1)^2: no overflow
    const uint64_t per_pixel = kind_bytes_per_pixel[kind];
    // Divides the limit instead of multiplying the pixels, which could wrap. With a limit of 100
    // and 4 bytes per pixel, 25 pixels pass and 26 do not.
    if (pixels > limit / per_pixel) return false;
    bytes = pixels * per_pixel;
    return true;
}

LoadHost& host_of(void* user_data) { return *static_cast<LoadHost*>(user_data); }

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Adds the time of one of the host's functions, from here to its return, to
// the record's host time: what the host spends is not the module's.
class HostCallClock {
public:
    // Declare it first in a callback: it is then destroyed last, and the time covers the whole
    // body.
    explicit HostCallClock(LoadHost& host) : host_(host) {
        if (host_.options.clock_calls) start_ = Clock::now();
    }
    // A copy would add the same span to the record a second time.
    HostCallClock(const HostCallClock&) = delete;
    HostCallClock& operator=(const HostCallClock&) = delete;
    ~HostCallClock() {
        if (host_.options.clock_calls) host_.record.host_milliseconds += milliseconds_since(start_);
    }

private:
    LoadHost& host_;
    Clock::time_point start_{};
};

int32_t host_finish(void* user_data, int32_t status) {
    LoadHost& host = host_of(user_data);
    const HostCallClock clock(host);
    host.check_open("finish");
    if (!host.sized) host.violate("finish before set_size");
    if (status != STATUS_OK && status != STATUS_READ_ERROR && status != STATUS_FAILED)
        host.violate("finish with status " + std::to_string(status));
    // Set after check_open, which would otherwise report this very call as one after finish.
    host.finished = true;
    host.log(HostCall::finish, status);
    host.record.finish_argument = status;
    // The option, when set, replaces the module's own status as the answer, so a caller can play a
    // host that disagrees.
    host.record.finish_result = host.options.finish_result.value_or(status);
    return host.record.finish_result;
}

void host_set_size(void* user_data, uint32_t width, uint32_t height) {
    LoadHost& host = host_of(user_data);
    const HostCallClock clock(host);
    host.check_open("set_size");
    if (host.sized) host.violate("set_size twice");
    host.sized = true;
    host.log(HostCall::set_size, width, height);
    host.record.width = width;
    host.record.height = height;
    uint64_t bytes = 0;
    const uint64_t limit = host.options.keep_limit;
    // Needs the kind that create_sink stored. The buffer starts as zeros, so rows that never
    // arrive read as 0; it stays empty when the image is not kept, which put_row tests.
    if (host.options.keep_pixels && kept_image_bytes(width, height, host.record.kind, limit, bytes))
        host.record.pixels.assign(size_t(bytes), 0);
}

// The command decides what `value` is: under CMD_RUN_TEXT a pointer to the text "256", otherwise
// the number 256 itself, with `number` 0. The attribute is counted only once the image is sized
// and indexed, since the condition below stops at its first true part.
void host_set_attribute(void* user_data, int32_t id, uintptr_t value, double number) {
    LoadHost& host = host_of(user_data);
    const HostCallClock clock(host);
    LoadRecord& record = host.record;
    host.check_open("set_attribute");
    host.log(HostCall::set_attribute, id);
    // Only an indexed image has one: its palette size, once, before the palette.
    if (!host.sized || !host.indexed() || host.attributes++ != 0 || record.palette_entries != 0 || !record.rows.empty())
        host.violate("set_attribute out of place");
    if (id != ATTR_PALETTE_SIZE) host.violate("attribute id " + std::to_string(id));
    if (host.options.command == CMD_RUN_TEXT) {
        record.attribute_texts.emplace_back(reinterpret_cast<const char*>(value));
        if (record.attribute_texts.back() != "256")
            host.violate("palette size text \"" + record.attribute_texts.back() + "\"");
    } else {
        record.attribute_values.push_back(value);
        record.attribute_numbers.push_back(number);
        if (value != 256 || number != 0.0) host.violate("palette size attribute " + std::to_string(value));
    }
}

// Returns 0 to go on and 1 to refuse. A refused row is still recorded and copied.
int32_t host_put_row(void* user_data, int32_t row, const void* pixels) {
    LoadHost& host = host_of(user_data);
    const HostCallClock clock(host);
    LoadRecord& record = host.record;
    host.check_open("put_row");
    if (!host.sized) host.violate("put_row before set_size");
    if (host.indexed() && record.palette_entries != 256) host.violate("row before the whole palette");
    if (host.refused) host.violate("row after a refused row");
    // Rows come from the top, each once: row n is the n-th row delivered.
    if (int64_t(row) != int64_t(record.rows.size()))
        host.violate("row " + std::to_string(row) + " where row " + std::to_string(record.rows.size()) + " was due");
    // The sign is tested before the cast, which would turn -1 into 4294967295.
    const bool inside = row >= 0 && uint32_t(row) < record.height;
    if (!inside) host.violate("row " + std::to_string(row) + " outside the image");
    host.log(HostCall::put_row, row);
    record.rows.push_back(row);
    const size_t bytes = record.row_bytes();
    if (!record.pixels.empty() && inside) std::memcpy(record.pixels.data() + size_t(row) * bytes, pixels, bytes);
    // The caller's buffer must hold the whole image; keep_limit does not apply to it. With rows of
    // 20 bytes, row 3 goes to byte 60.
    if (host.options.image != nullptr && inside) std::memcpy(host.options.image + size_t(row) * bytes, pixels, bytes);
    if (host.options.on_row) {
        // A copy of the whole row, so that a sanitizer sees a row the loader did not fill.
        host.row_copy.resize(bytes);
        // An empty vector may give a null pointer, which memcpy must not get even for 0 bytes.
        if (bytes != 0) std::memcpy(host.row_copy.data(), pixels, bytes);
        host.options.on_row(row, host.row_copy.data(), bytes);
    }
    // With refuse_row 3, rows 0 to 2 are accepted and row 3 is refused; from then on the refusal
    // sticks, whatever row follows.
    if (row >= host.options.refuse_row) host.refused = true;
    return host.refused ? 1 : 0;
}

void host_set_palette_entry(void* user_data, uint32_t index, const uint8_t* entry) {
    LoadHost& host = host_of(user_data);
    const HostCallClock clock(host);
    LoadRecord& record = host.record;
    host.check_open("set_palette_entry");
    host.log(HostCall::set_palette_entry, index);
    // An indexed image's 256 entries, in order, after its palette size and before its rows.
    if (!host.indexed() || host.attributes != 1 || !record.rows.empty()) host.violate("palette entry out of place");
    if (index != uint32_t(record.palette_entries))
        host.violate("palette entry " + std::to_string(index) + " out of order");
    // Such an index has no slot, so it is neither stored nor counted.
    if (index > 255) return;
    ++record.palette_entries;
    std::memcpy(record.palette[index].data(), entry, 4);
    // A palette with alpha has to arrive as KIND_RGBA8, as host_kind_of in file_end.h has it.
    if (entry[3] != 255) host.violate("an indexed image's palette entry has alpha other than 255");
}

ImageSink* host_create_sink(void* user_data, int32_t kind) {
    LoadHost& host = host_of(user_data);
    const HostCallClock clock(host);
    host.log(HostCall::create_sink, kind);
    if (++host.sinks_created > 1) host.violate("create_sink twice");
    if (!is_image_kind(kind)) host.violate("create_sink with kind " + std::to_string(kind));
    // Stored before either refusal, so the record tells which kind was asked for even when no sink
    // is given.
    host.record.kind = kind;
    if (host.options.give_no_sink) return nullptr;
    if (host.options.accept_kind && !host.options.accept_kind(kind)) {
        host.record.kind_refused = true;
        return nullptr;
    }
    host.sink =
        ImageSink{kind, 0, &host, host_finish, host_set_size, host_set_attribute, host_put_row, host_set_palette_entry};
    host.sink_out = true;
    return &host.sink;
}

// Does not use check_open, because a release rightly comes after finish.
void host_release_sink(void* user_data, ImageSink* sink) {
    LoadHost& host = host_of(user_data);
    const HostCallClock clock(host);
    host.log(HostCall::release_sink);
    if (host.released) host.violate("release_sink twice");
    if (sink != &host.sink || !host.sink_out) host.violate("release_sink of a sink that is not out");
    if (!host.finished) host.violate("release_sink before finish");
    host.sink_out = false;
    host.released = true;
}

struct SaveHost {
    const ExportScript& script;
    SaveRecord& record;
};

// The sink belongs to the module here, and the script draws through it; an empty script leaves it
// untouched.
intptr_t host_export_image(void* user_data, ImageSink* sink, intptr_t third) {
    SaveHost& host = *static_cast<SaveHost*>(user_data);
    ++host.record.export_calls;
    host.record.sink_kind = sink->kind;
    host.record.third_argument = third;
    if (host.script) host.script(*sink);
    return 0;
}

}  // namespace

// Counts recorded events, so it gives 0 for every call unless keep_events was set.
int LoadRecord::count(HostCall call) const {
    int n = 0;
    for (const HostEvent& event : events) n += event.call == call;
    return n;
}

// 0 for an unknown kind, which must not index the table.
size_t LoadRecord::row_bytes() const { return is_image_kind(kind) ? size_t(width) * kind_bytes_per_pixel[kind] : 0; }

LoadRecord load_with(const ModuleLibrary& module, const std::string& path, const LoadOptions& options) {
    LoadRecord record;
    LoadHost host{options, record};
    LoadJob job{};
    job.user_data = &host;
    // Preset by the caller, so a status the module never writes comes back unchanged.
    job.status = options.status_before;
    job.file_name = path.c_str();
    job.create_sink = host_create_sink;
    job.release_sink = host_release_sink;
    const Clock::time_point start = options.clock_calls ? Clock::now() : Clock::time_point{};
    record.entry_result = module.loader()(options.command, options.host_arg, &job);
    // Includes the time spent in callbacks, which host_milliseconds holds separately.
    if (options.clock_calls) record.entry_milliseconds = milliseconds_since(start);
    record.status = job.status;
    // A load that got no sink passes both checks, since neither flag was set.
    if (host.sink_out) host.violate("sink never released");
    if (host.finished && !host.released) host.violate("finished but not released");
    return record;
}

SaveRecord save_with(const ModuleLibrary& module, const std::string& path, int32_t kind, const ExportScript& script,
                     const SaveOptions& options) {
    SaveRecord record;
    SaveHost host{script, record};
    SaveJob job{};
    job.user_data = &host;
    job.status = options.status_before;
    job.kind = kind;
    job.file_name = path.c_str();
    job.export_image = host_export_image;
    record.entry_result = module.saver()(options.command, options.host_arg, &job);
    record.status = job.status;
    return record;
}
