#include "platform/file_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#if defined(_WIN32)
#include <io.h>
#else
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

#include "platform/fault_injection.h"

namespace {
// The C library's default of a few KiB costs one system call per few KiB:
// saving a large image took more than twice as long with it. Without the
// memory the default buffer still serves.
constexpr size_t WRITE_BUFFER_BYTES = size_t(256) << 10;

// Readers ask for whole rows or block rows. Large requests go straight from
// the file into the caller's (aligned) buffer; small ones, such as narrow
// rows, are served from a read-ahead so they do not cost a system call each.
// A system read costs about as much as copying several KiB, so a 16 KiB row
// (4096 RGBA pixels) is cheaper copied out of a read-ahead that holds four of
// it than read by a call of its own: a 4096 x 4096 A8B8G8R8 load took 7 %
// less time that way.
constexpr size_t READ_AHEAD_BYTES = size_t(64) << 10;
constexpr size_t DIRECT_READ_BYTES = READ_AHEAD_BYTES / 2;
static_assert(FileStream::VIEW_BYTES <= READ_AHEAD_BYTES / 2);
// A refill for views rounds the read-ahead up to whole views, so views of
// rows that do not divide it (4096 R8G8B8 pixels: 12 KiB) cost no more system
// reads than plain reads of the same rows.
constexpr size_t READ_AHEAD_BUFFER_BYTES = READ_AHEAD_BYTES + FileStream::VIEW_BYTES;

// One system read asks for at most this much: the Windows call takes an
// unsigned int and answers in an int.
constexpr size_t SYSTEM_READ_BYTES = size_t(1) << 30;

// One system read; what is there, up to `bytes`. 0 at end of file, negative on an error.
int64_t system_read(int descriptor, void* destination, size_t bytes) {
#if defined(_WIN32)
    return _read(descriptor, destination, unsigned(bytes));
#else
    for (;;) {
        const int64_t got = ::read(descriptor, destination, bytes);
        if (got >= 0 || errno != EINTR) return got;  // a signal: ask again
    }
#endif
}

// The file stays out of programs that the host starts while it is open: such
// a program would hold it open (on Windows, locked) after we have closed it.
#if defined(_WIN32)
constexpr const char* READ_MODE = "rbN";  // not inherited
constexpr const char* WRITE_MODE = "wbN";
#else
constexpr const char* READ_MODE = "rbe";  // close-on-exec
constexpr const char* WRITE_MODE = "wbe";
#endif

#if !defined(_WIN32)
// A write to a pipe or socket whose reader has gone raises SIGPIPE, whose
// default action ends the process: the host's, not ours to end. Such writes
// run with SIGPIPE blocked in the calling thread; one they raise is taken
// before the mask goes back, so the write just fails (EPIPE) and the host's
// signal state is as it was. A SIGPIPE already pending stays pending.
class QuietPipe {
public:
    explicit QuietPipe(bool active) : active_(active) {
        if (!active_) return;
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
        was_pending_ = pending();
    }
    ~QuietPipe() {
        if (!active_) return;
        if (!was_pending_ && pending()) {
            const timespec now{};
            while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {}
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    QuietPipe(const QuietPipe&) = delete;
    QuietPipe& operator=(const QuietPipe&) = delete;

private:
    static bool pending() {
        sigset_t set;
        return sigpending(&set) == 0 && sigismember(&set, SIGPIPE) == 1;
    }

    bool active_;
    bool was_pending_ = false;
    sigset_t pipe_{}, previous_{};
};

bool is_pipe_or_socket(int descriptor) {
    struct stat about {};
    return fstat(descriptor, &about) == 0 && (S_ISFIFO(about.st_mode) || S_ISSOCK(about.st_mode));
}
#else
// Windows raises no signal for a broken pipe.
struct QuietPipe {
    explicit QuietPipe(bool) {}
};
#endif

std::FILE* open_file(const char* name, const char* mode) {
#if defined(_WIN32)
    return std::fopen(name, mode);
#else
    for (;;) {
        // Opening a FIFO waits for its writer; a signal meanwhile is no failure.
        std::FILE* file = std::fopen(name, mode);
        if (file != nullptr || errno != EINTR) return file;
    }
#endif
}
}  // namespace

bool FileStream::open(const char* name, Mode mode) {
    close();
    if (fault_injection::fail_open()) return false;
    file_ = open_file(name, mode == Mode::read ? READ_MODE : WRITE_MODE);
    if (file_ == nullptr) return false;
    writing_ = mode == Mode::write;
    // Without the memory for either buffer the stream still works: reads
    // unbuffered, writes through the default stdio buffer.
    if (mode == Mode::read) {
#if defined(_WIN32)
        descriptor_ = _fileno(file_);
#else
        descriptor_ = fileno(file_);
        // Linux opens a folder for reading where Windows refuses it; refuse
        // it here too, so both modules answer a folder alike.
        struct stat about {};
        if (fstat(descriptor_, &about) != 0 || S_ISDIR(about.st_mode)) {
            close();
            return false;
        }
#endif
        buffer_ = AlignedBuffer(READ_AHEAD_BUFFER_BYTES);
    } else {
#if !defined(_WIN32)
        writes_to_pipe_ = is_pipe_or_socket(fileno(file_));
#endif
        buffer_ = AlignedBuffer(WRITE_BUFFER_BYTES);
        if (buffer_) std::setvbuf(file_, reinterpret_cast<char*>(buffer_.data()), _IOFBF, WRITE_BUFFER_BYTES);
    }
    return true;
}

void FileStream::expect(uint64_t bytes) {
    const size_t buffered = filled_ - consumed_;
    announced_ = bytes > buffered ? bytes - buffered : 0;
}

size_t FileStream::read_from_file(uint8_t* destination, size_t needed, size_t most) {
    size_t got = 0;
    while (got < needed) {
        const size_t ask = fault_injection::limit_read(std::min(most - got, SYSTEM_READ_BYTES));
        if (ask == 0) break;
        const int64_t n = system_read(descriptor_, destination + got, ask);
        if (n <= 0) break;
        got += size_t(n);
    }
    announced_ -= std::min<uint64_t>(announced_, got);
    return got;
}

size_t FileStream::read(void* destination, size_t bytes) {
    auto* out = static_cast<uint8_t*>(destination);
    size_t done = std::min(bytes, filled_ - consumed_);
    if (done != 0) std::memcpy(out, buffer_.data() + consumed_, done);
    consumed_ += done;
    if (done == bytes) return done;

    const size_t rest = bytes - done;
    if (!buffer_ || rest >= DIRECT_READ_BYTES) return done + read_from_file(out + done, rest, rest);
    const size_t ahead = size_t(std::min<uint64_t>(announced_, READ_AHEAD_BYTES));
    filled_ = read_from_file(buffer_.data(), rest, std::max(rest, ahead));
    consumed_ = std::min(rest, filled_);
    std::memcpy(out + done, buffer_.data(), consumed_);
    return done + consumed_;
}

uint8_t* FileStream::view(size_t bytes) {
    if (!buffer_ || bytes > VIEW_BYTES) return nullptr;
    if (filled_ - consumed_ < bytes) {
        // An empty read-ahead refills here, to the whole number of views
        // that first reaches READ_AHEAD_BYTES, or what the announcement
        // allows, so a regular file never leaves part of one behind. Part of
        // one left by a short read (a pipe) goes through read(), which joins
        // it to the rest.
        if (filled_ != consumed_) return nullptr;
        const size_t ahead = size_t(std::min<uint64_t>(announced_, (READ_AHEAD_BYTES + bytes - 1) / bytes * bytes));
        filled_ = read_from_file(buffer_.data(), bytes, std::max(bytes, ahead));
        consumed_ = 0;
        if (filled_ < bytes) return nullptr;
    }
    uint8_t* const at = buffer_.data() + consumed_;
    consumed_ += bytes;
    return at;
}

bool FileStream::write(const void* source, size_t bytes) {
    if (bytes == 0) return true;
    if (fault_injection::fail_write(bytes)) return false;
    const QuietPipe quiet(writes_to_pipe_);
    return std::fwrite(source, 1, bytes, file_) == bytes;
}

bool FileStream::seek(uint64_t offset) {
    if (offset > uint64_t(std::numeric_limits<int64_t>::max())) return false;
    if (fault_injection::fail_seek()) return false;
    const QuietPipe quiet(writes_to_pipe_);  // a seek flushes what is written
    filled_ = consumed_ = 0;                 // the read-ahead no longer follows the position
    announced_ = 0;
#if defined(_WIN32)
    // The C runtime's position is a 64-bit byte offset, so setting it is the
    // absolute seek; the runtime's DLL has it, where _fseeki64 would link an
    // emulation from the import library.
    const fpos_t position = fpos_t(offset);
    return std::fsetpos(file_, &position) == 0;
#else
    static_assert(sizeof(off_t) == 8, "64-bit file offsets are required");
    return fseeko(file_, off_t(offset), SEEK_SET) == 0;
#endif
}

bool FileStream::close() {
    if (file_ == nullptr) return false;
    const QuietPipe quiet(writes_to_pipe_);
    // Reads bypass the stream's buffer, so only a written stream has bytes to flush.
    const bool flushed = !writing_ || (!fault_injection::fail_flush() && std::fflush(file_) == 0);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    writing_ = false;
    writes_to_pipe_ = false;
    descriptor_ = -1;
    buffer_.reset();
    filled_ = consumed_ = 0;
    announced_ = 0;
    return flushed && closed;
}
