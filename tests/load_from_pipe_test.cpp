// A file behind a pipe whose writer stays open: the loader asks for no byte it
// does not need, so the load ends as soon as the last row has arrived instead
// of waiting for more data or for the writer to close. Rows that arrive a
// piece at a time load as from a file, and a writer that stops inside a row
// leaves the rows before it and a read error.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "tests/kernels/row_rules.h"
#include "tests/support/dds_builder.h"
#include "tests/support/sample_files.h"
#include "tools/host/host_jobs.h"
#include "tools/host/seeded_random.h"

using namespace file_format;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto WRITER_HOLDS_OPEN = std::chrono::seconds(5);
constexpr auto LOAD_WITHIN = std::chrono::seconds(1);

const std::vector<uint8_t> A8_ROWS = {10, 20, 30, 40, 50, 60};

// A8, 3 x 2: the two rows are the file's last bytes.
DdsBuilder a8_file() {
    DdsBuilder file = DdsBuilder::with_masks(3, 2, 8, 0, 0, 0, 0xff, 0x2);
    for (uint8_t value : A8_ROWS) file.append_u8(value);
    return file;
}

// How the writer hands over the bytes: all at once, or `piece` bytes at a
// time with a pause after each; then it keeps the pipe open, or closes it.
struct Writing {
    size_t piece = 0;  // 0: all at once
    bool close_at_end = false;
};

// Writes the bytes into the pipe, then keeps it open until the load is over
// (or WRITER_HOLDS_OPEN has passed, so a stalled load still ends).
class PipeWriter {
public:
    PipeWriter(const std::string& name, std::vector<unsigned char> bytes, Writing writing = {})
        : name_(name), bytes_(std::move(bytes)), writing_(writing) {
#if defined(_WIN32)
        pipe_ =
            CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
        ready_ = pipe_ != INVALID_HANDLE_VALUE;
#else
        ready_ = mkfifo(name.c_str(), 0600) == 0;
#endif
        if (ready_) thread_ = std::thread([this] { run(); });
    }
    ~PipeWriter() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (!thread_.joinable()) return;
            // Should the loader never have opened the pipe, a reader of our own
            // lets the writer past its wait for one.
#if defined(_WIN32)
        HANDLE reader = CreateFileA(name_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        thread_.join();
        if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
#else
        const int reader = ::open(name_.c_str(), O_RDONLY | O_NONBLOCK);
        thread_.join();
        if (reader >= 0) ::close(reader);
#endif
    }
    bool ready() const { return ready_; }

private:
    void run() {
#if defined(_WIN32)
        if (ConnectNamedPipe(pipe_, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
            for_each_piece([this](const unsigned char* at, size_t bytes) {
                DWORD written = 0;
                return WriteFile(pipe_, at, DWORD(bytes), &written, nullptr) && written == bytes;
            });
        }
        if (!writing_.close_at_end) hold_open();
        CloseHandle(pipe_);
#else
        const int fd = ::open(name_.c_str(), O_WRONLY);  // waits for the loader to open the other end
        if (fd < 0) return;
        for_each_piece(
            [fd](const unsigned char* at, size_t bytes) { return ::write(fd, at, bytes) == ssize_t(bytes); });
        if (!writing_.close_at_end) hold_open();
        ::close(fd);
#endif
    }
    template <typename Write>
    void for_each_piece(Write write) {
        const size_t piece = writing_.piece == 0 ? bytes_.size() : writing_.piece;
        for (size_t at = 0; at < bytes_.size(); at += piece) {
            if (!write(bytes_.data() + at, std::min(piece, bytes_.size() - at))) return;
            if (writing_.piece != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void hold_open() {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, WRITER_HOLDS_OPEN, [this] { return done_; });
    }

    std::string name_;
    std::vector<unsigned char> bytes_;
    Writing writing_;
    bool ready_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
#if defined(_WIN32)
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
#endif
};

std::string pipe_name() {
#if defined(_WIN32)
    return R"(\\.\pipe\qv_dds_test_)" + std::to_string(GetCurrentProcessId()) + ".dds";
#else
    return scratch_path("pipe.dds");
#endif
}

}  // namespace

TEST(LoadFromPipe, EndsWhenTheLastRowHasArrivedThoughTheWriterStaysOpen) {
    const std::string name = pipe_name();
    PipeWriter writer(name, a8_file().bytes);
    ASSERT_TRUE(writer.ready());

    const Clock::time_point start = Clock::now();
    const LoadRecord r = load_with(test_module(), name);
    const auto took = Clock::now() - start;
    EXPECT_EQ(r.status, STATUS_OK);
    EXPECT_EQ(r.kind, KIND_MONO8);
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.pixels, A8_ROWS);
    EXPECT_LT(took, LOAD_WITHIN) << "the load waited for the writer to close";
}

#if !defined(_WIN32)
namespace {

constexpr auto GIVE_UP_AFTER = std::chrono::seconds(10);

// Lock-free, so the handler may touch it; read by the writer's thread.
std::atomic<int> signals_caught{0};
void count_signal(int) { ++signals_caught; }

// The system call a thread of this process is blocked in, as the kernel tells
// it; -1 while the thread runs.
long blocked_in(pid_t thread) {
    std::ifstream about("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    return about >> number ? number : -1;
}

bool blocked_in_open(pid_t thread) {
    const long call = blocked_in(thread);
    return call == SYS_openat || call == SYS_open;
}

}  // namespace

// Opening a FIFO waits until a writer comes. A signal whose handler was set
// without SA_RESTART breaks that wait with EINTR; the load must open again,
// not fail.
TEST(LoadFromPipe, ASignalWhileTheOpenWaitsForTheWriterDoesNotFailTheLoad) {
    const std::string name = scratch_path("interrupted.dds");
    ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
    const std::vector<unsigned char> bytes = a8_file().bytes;

    struct sigaction handler {
    }, previous{};
    handler.sa_handler = count_signal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = 0;  // no SA_RESTART
    ASSERT_EQ(sigaction(SIGUSR1, &handler, &previous), 0);
    signals_caught = 0;

    const pid_t loader = pid_t(syscall(SYS_gettid));
    const pthread_t loader_thread = pthread_self();
    std::atomic<bool> load_over{false};
    bool interrupted_in_open = false, open_again = false;
    std::thread writer([&] {
        const Clock::time_point give_up = Clock::now() + GIVE_UP_AFTER;
        auto wait_for = [&](auto condition) {
            while (!load_over && !condition() && Clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return condition();
        };
        interrupted_in_open = wait_for([&] { return blocked_in_open(loader); }) &&
                              pthread_kill(loader_thread, SIGUSR1) == 0 && wait_for([&] { return signals_caught > 0; });
        // Waiting in an open again after the signal: the loader retried.
        open_again = interrupted_in_open && wait_for([&] { return blocked_in_open(loader); });
        // A writer's non-blocking open succeeds only while a reader is there.
        int fd = -1;
        wait_for([&] { return (fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; });
        if (fd < 0) return;
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        (void)written;
        ::close(fd);
    });

    const LoadRecord r = load_with(test_module(), name);
    load_over = true;
    writer.join();
    sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_TRUE(interrupted_in_open) << "the signal did not reach the loader while it waited in the open";
    EXPECT_TRUE(open_again) << "the loader did not open again after the signal";
    EXPECT_EQ(r.status, STATUS_OK);
    EXPECT_EQ(r.kind, KIND_MONO8);
    EXPECT_EQ(r.pixels, A8_ROWS);
}
#endif

// Rows of a converting layout whose size divides neither the pieces nor the
// loader's read-ahead, so they arrive split at every kind of place; the pixels
// are the rule's, and a file whose writer stops half way into row 5 gives rows
// 0 to 4 and a read error.
TEST(LoadFromPipe, RowsThatArriveInPiecesLoadAsFromAFile) {
    struct Case {
        const char* layout;
        void (*rule)(const uint8_t* pixel, uint8_t* host);
    };
    constexpr uint32_t WIDTH = 1030, HEIGHT = 12, WHOLE_ROWS_OF_CUT = 5;
    for (const Case c : {Case{"A8R8G8B8", row_rules::ref_a8r8g8b8}, Case{"R8G8B8", row_rules::ref_r8g8b8}}) {
        const FileLayout& layout = file_format::layout_named(c.layout);
        const size_t row_bytes = size_t(WIDTH) * layout.file_bytes;
        std::vector<uint8_t> data(row_bytes * HEIGHT);
        uint64_t state = layout.file_bytes;
        for (uint8_t& b : data) b = uint8_t(next_random(state));
        DdsBuilder file = DdsBuilder::of_layout(layout, WIDTH, HEIGHT);
        file.append(data);
        const size_t cut = 128 + WHOLE_ROWS_OF_CUT * row_bytes + row_bytes / 2;
        for (const bool cut_short : {false, true}) {
            SCOPED_TRACE(std::string(c.layout) + (cut_short ? ", cut inside a row" : ", whole"));
            std::vector<unsigned char> bytes = file.bytes;
            if (cut_short) bytes.resize(cut);
            const std::string name = pipe_name();
            PipeWriter writer(name, bytes, Writing{777, cut_short});
            ASSERT_TRUE(writer.ready());
            const LoadRecord r = load_with(test_module(), name);
            EXPECT_EQ(r.violation, "");
            EXPECT_EQ(r.status, cut_short ? STATUS_READ_ERROR : STATUS_OK);
            const uint32_t rows = cut_short ? WHOLE_ROWS_OF_CUT : HEIGHT;
            ASSERT_EQ(r.rows.size(), rows);
            const uint32_t host_bytes = kind_bytes_per_pixel[layout.kind];
            uint8_t expected[4];
            for (uint32_t y = 0; y < rows; ++y)
                for (uint32_t x = 0; x < WIDTH; ++x) {
                    c.rule(data.data() + y * row_bytes + size_t(x) * layout.file_bytes, expected);
                    ASSERT_EQ(std::memcmp(r.row(y) + size_t(x) * host_bytes, expected, host_bytes), 0)
                        << "pixel " << x << "," << y;
                }
        }
    }
}
