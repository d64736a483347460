// The host's sink for one load, with the rules every reader shares: a null
// sink fails the load, a refused row fails it, and once a sink exists it is
// finished and released exactly once, the job keeping what finish returns.
#pragma once

#include <cstdint>

#include "loader/loader.h"

class SinkSession {
public:
    explicit SinkSession(LoadJob& job) : job_(job) {}
    SinkSession(const SinkSession&) = delete;
    SinkSession& operator=(const SinkSession&) = delete;
    ~SinkSession() { end(); }

    // create_sink, then set_size. False (STATUS_FAILED) when the host gives no sink.
    bool begin(ImageKind kind, uint32_t width, uint32_t height);

    // False (STATUS_FAILED) when the host refuses the row.
    bool put_row(uint32_t row, const void* pixels);

    // A short read: STATUS_READ_ERROR. Always returns false, to end a row loop.
    bool read_failed();

    ImageSink& sink() { return *sink_; }

    // finish(current status), keep its result, release the sink. Safe to call
    // again; true when the final status is STATUS_OK.
    bool end();

private:
    LoadJob& job_;
    ImageSink* sink_ = nullptr;
};
