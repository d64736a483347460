// The host's sink for one load, with the rules every reader shares: a null
// sink fails the load, a refused row fails it, and once a sink exists it is
// finished and released exactly once, the job keeping what finish returns.
// Every call into the host goes through here, in the host's own
// floating-point environment.
#pragma once

#include <cstdint>

#include "loader/loader.h"

class SinkSession {
public:
    explicit SinkSession(LoadContext& load) : job_(load.job), float_environment_(load.float_environment) {}
    SinkSession(const SinkSession&) = delete;
    SinkSession& operator=(const SinkSession&) = delete;
    ~SinkSession() { end(); }

    // create_sink, then set_size. False (STATUS_FAILED) when the host gives no sink.
    bool begin(ImageKind kind, uint32_t width, uint32_t height);

    // False (STATUS_FAILED) when the host refuses the row.
    bool put_row(uint32_t row, const void* pixels);

    // A short read: STATUS_READ_ERROR. Always returns false, to end a row loop.
    bool read_failed();

    void set_attribute(int32_t id, uintptr_t value);
    void set_palette_entry(uint32_t index, const uint8_t* entry);

    // finish(current status), keep its result, release the sink. Safe to call
    // again; true when the final status is STATUS_OK.
    bool end();

private:
    LoadJob& job_;
    ModuleFloatEnvironment& float_environment_;
    ImageSink* sink_ = nullptr;
};
