// A save onto a pipe whose reader goes away early: the write fails and the
// save with it (STATUS_FAILED), where a raw write would raise SIGPIPE and end
// the host under the default disposition. The host's signal mask and pending
// signals are as they were. Linux only: Windows raises no signal there.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

namespace {

bool sigpipe_pending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

TEST(SaveToClosedPipe, FailsTheSaveWithoutASignal) {
    ASSERT_EQ(signal(SIGPIPE, SIG_DFL), SIG_DFL) << "the test expects the default disposition";
    const std::string fifo = scratch_path("closed_early.dds");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reader opens the pipe and closes it at once: every write after
    // that finds no reader. The image is far larger than the pipe holds, so
    // the save writes after the close whatever the timing.
    std::thread reader([&fifo] {
        const int descriptor = open(fifo.c_str(), O_RDONLY);
        if (descriptor >= 0) close(descriptor);
    });
    constexpr uint32_t SIDE = 1024;
    const std::vector<uint8_t> row(SIDE * 4, 0x7f);
    sigset_t mask_before, mask_after;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask_before);
    const SaveRecord record = save_with(test_module(), fifo, KIND_RGBA8, [&](ImageSink& sink) {
        sink_set_size(sink, SIDE, SIDE);
        for (uint32_t y = 0; y < SIDE; ++y) sink_put_row(sink, int32_t(y), row.data());
        sink_finish(sink, STATUS_OK);
    });
    reader.join();
    pthread_sigmask(SIG_SETMASK, nullptr, &mask_after);
    EXPECT_EQ(record.status, STATUS_FAILED);
    EXPECT_FALSE(sigpipe_pending());
    EXPECT_EQ(sigismember(&mask_after, SIGPIPE), sigismember(&mask_before, SIGPIPE));
}

// A SIGPIPE the host already has pending while it blocks the signal stays
// pending: the module takes only the one its own write raised.
TEST(SaveToClosedPipe, LeavesAPendingSignalOfTheHostsAlone) {
    sigset_t pipe, previous;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    pthread_kill(pthread_self(), SIGPIPE);
    ASSERT_TRUE(sigpipe_pending());
    const std::string fifo = scratch_path("closed_early_pending.dds");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread reader([&fifo] {
        const int descriptor = open(fifo.c_str(), O_RDONLY);
        if (descriptor >= 0) close(descriptor);
    });
    const std::vector<uint8_t> row(4096, 1);
    const SaveRecord record = save_with(test_module(), fifo, KIND_RGBA8, [&](ImageSink& sink) {
        sink_set_size(sink, 1024, 1024);
        for (int32_t y = 0; y < 1024; ++y) sink_put_row(sink, y, row.data());
        sink_finish(sink, STATUS_OK);
    });
    reader.join();
    EXPECT_EQ(record.status, STATUS_FAILED);
    EXPECT_TRUE(sigpipe_pending());
    const timespec now{};
    sigtimedwait(&pipe, nullptr, &now);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace
#endif
