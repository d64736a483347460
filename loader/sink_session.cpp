/*
 * Passes one load's image to the host's sink and keeps the outcome in the job's status, which
 * end() hands to finish. begin() must succeed before any row, attribute or palette call, because
 * those use the sink without a null check.
 */
#include "loader/sink_session.h"

bool SinkSession::begin(ImageKind kind, uint32_t width, uint32_t height) {
    sink_ = float_environment_.as_host([&] { return job_.create_sink(job_.user_data, kind); });
    if (sink_ == nullptr) {
        job_.status = STATUS_FAILED;
        return false;
    }
    float_environment_.as_host([&] { sink_->set_size(sink_->user_data, width, height); });
    return true;
}

bool SinkSession::put_row(uint32_t row, const void* pixels) {
    // The host answers 0 for a row it accepts; any other value fails the load.
    if (float_environment_.as_host([&] { return sink_->put_row(sink_->user_data, int32_t(row), pixels); }) == 0)
        return true;
    job_.status = STATUS_FAILED;
    return false;
}

bool SinkSession::read_failed() {
    job_.status = STATUS_READ_ERROR;
    return false;
}

void SinkSession::set_attribute(int32_t id, uintptr_t value) {
    float_environment_.as_host([&] { sink_->set_attribute(sink_->user_data, id, value, 0.0); });
}

void SinkSession::set_palette_entry(uint32_t index, const uint8_t* entry) {
    float_environment_.as_host([&] { sink_->set_palette_entry(sink_->user_data, index, entry); });
}

bool SinkSession::end() {
    if (sink_ != nullptr) {
        ImageSink* sink = sink_;
        // Cleared before the host is called, so a later end(), such as the destructor's, finds
        // null and only reports the status.
        sink_ = nullptr;
        job_.status = float_environment_.as_host([&] { return sink->finish(sink->user_data, job_.status); });
        float_environment_.as_host([&] { job_.release_sink(job_.user_data, sink); });
    }
    return job_.status == STATUS_OK;
}
