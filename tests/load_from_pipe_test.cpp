// A file behind a pipe whose writer stays open: the loader asks for no byte it
// does not need, so the load ends as soon as the last row has arrived instead
// of waiting for more data or for the writer to close.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/support/dds_builder.h"
#include "tools/host/host_jobs.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto WRITER_HOLDS_OPEN = std::chrono::seconds(5);
constexpr auto LOAD_WITHIN = std::chrono::seconds(1);

// Writes the bytes into the pipe, then keeps it open until the load is over
// (or WRITER_HOLDS_OPEN has passed, so a stalled load still ends).
class PipeWriter {
public:
    PipeWriter(const std::string& name, std::vector<unsigned char> bytes) : name_(name), bytes_(std::move(bytes)) {
#if defined(_WIN32)
        pipe_ = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                                 nullptr);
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
            DWORD written = 0;
            WriteFile(pipe_, bytes_.data(), DWORD(bytes_.size()), &written, nullptr);
        }
        hold_open();
        CloseHandle(pipe_);
#else
        const int fd = ::open(name_.c_str(), O_WRONLY);  // waits for the loader to open the other end
        if (fd < 0) return;
        ssize_t written = ::write(fd, bytes_.data(), bytes_.size());
        (void)written;
        hold_open();
        ::close(fd);
#endif
    }
    void hold_open() {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, WRITER_HOLDS_OPEN, [this] { return done_; });
    }

    std::string name_;
    std::vector<unsigned char> bytes_;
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
    // A8, 3 x 2: the two rows are the file's last bytes.
    DdsBuilder file = DdsBuilder::with_masks(3, 2, 8, 0, 0, 0, 0xff, 0x2);
    file.append({10, 20, 30, 40, 50, 60});
    const std::string name = pipe_name();
    PipeWriter writer(name, file.bytes);
    ASSERT_TRUE(writer.ready());

    const Clock::time_point start = Clock::now();
    const LoadRecord r = load_with(test_module(), name);
    const auto took = Clock::now() - start;
    EXPECT_EQ(r.status, STATUS_OK);
    EXPECT_EQ(r.kind, KIND_MONO8);
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(std::vector<uint8_t>(r.pixels.begin(), r.pixels.end()), (std::vector<uint8_t>{10, 20, 30, 40, 50, 60}));
    EXPECT_LT(took, LOAD_WITHIN) << "the load waited for the writer to close";
}
