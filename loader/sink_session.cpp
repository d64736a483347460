/*
 * Carries a load's outcome in the job's status: a failed begin, row or read is recorded there, and
 * end passes it to the host's finish, whose answer replaces it.
 */
#include "loader/sink_session.h"

bool SinkSession::begin(ImageKind kind, uint32_t width, uint32_t height) {
    sink_ = job_.create_sink(job_.user_data, kind);
    if (sink_ == nullptr) {
        job_.status = STATUS_FAILED;
        return false;
    }
    sink_->set_size(sink_->user_data, width, height);
    return true;
}

bool SinkSession::put_row(uint32_t row, const void* pixels) {
    if (sink_->put_row(sink_->user_data, int32_t(row), pixels) == 0) return true;
    job_.status = STATUS_FAILED;
    return false;
}

bool SinkSession::read_failed() {
    job_.status = STATUS_READ_ERROR;
    return false;
}

bool SinkSession::end() {
    if (sink_ != nullptr) {
        ImageSink* sink = sink_;
        // Cleared before the host is called, so a later end(), such as the destructor's, skips
        // finish and release.
        sink_ = nullptr;
        job_.status = sink->finish(sink->user_data, job_.status);
        job_.release_sink(job_.user_data, sink);
    }
    return job_.status == STATUS_OK;
}
