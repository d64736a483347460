#include "platform/file_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/fault_injection.h"

namespace {
// The C library's default of a few KiB costs one system call per few KiB:
// saving a large image took more than twice as long with it. Without the
// memory the default buffer still serves.
constexpr size_t WRITE_BUFFER_BYTES = size_t(256) << 10;

// Readers ask for whole rows or block rows. Large requests go straight from
// the file into the caller's (aligned) buffer in one system call; small ones,
// such as headers, palettes and narrow rows, are served from a read-ahead so
// they do not cost a system call each.
constexpr size_t READ_AHEAD_BYTES = size_t(64) << 10;
constexpr size_t DIRECT_READ_BYTES = READ_AHEAD_BYTES / 4;
}  // namespace

bool FileStream::open(const char* name, Mode mode) {
    close();
    if (fault_injection::fail_open()) return false;
    file_ = std::fopen(name, mode == Mode::read ? "rb" : "wb");
    if (file_ == nullptr) return false;
    // The stdio buffer would split each large read in two system calls and
    // copy part of it twice; the read-ahead below does the buffering instead.
    // Without the memory for either buffer, the stream still works, unbuffered.
    if (mode == Mode::read) {
        std::setvbuf(file_, nullptr, _IONBF, 0);
        buffer_ = AlignedBuffer(READ_AHEAD_BYTES);
    } else {
        buffer_ = AlignedBuffer(WRITE_BUFFER_BYTES);
        if (buffer_) std::setvbuf(file_, reinterpret_cast<char*>(buffer_.data()), _IOFBF, WRITE_BUFFER_BYTES);
    }
    return true;
}

size_t FileStream::read_from_file(void* destination, size_t bytes) {
    return std::fread(destination, 1, fault_injection::limit_read(bytes), file_);
}

size_t FileStream::read(void* destination, size_t bytes) {
    auto* out = static_cast<uint8_t*>(destination);
    size_t done = std::min(bytes, filled_ - consumed_);
    if (done != 0) std::memcpy(out, buffer_.data() + consumed_, done);
    consumed_ += done;
    if (done == bytes) return done;

    const size_t rest = bytes - done;
    if (!buffer_ || rest >= DIRECT_READ_BYTES) return done + read_from_file(out + done, rest);
    filled_ = read_from_file(buffer_.data(), READ_AHEAD_BYTES);
    consumed_ = std::min(rest, filled_);
    std::memcpy(out + done, buffer_.data(), consumed_);
    return done + consumed_;
}

bool FileStream::write(const void* source, size_t bytes) {
    if (bytes == 0) return true;
    if (fault_injection::fail_write(bytes)) return false;
    return std::fwrite(source, 1, bytes, file_) == bytes;
}

bool FileStream::seek(uint64_t offset) {
    if (offset > uint64_t(std::numeric_limits<int64_t>::max())) return false;
    if (fault_injection::fail_seek()) return false;
    filled_ = consumed_ = 0;  // the read-ahead no longer follows the position
#if defined(_WIN32)
    return _fseeki64(file_, int64_t(offset), SEEK_SET) == 0;
#else
    static_assert(sizeof(off_t) == 8, "64-bit file offsets are required");
    return fseeko(file_, off_t(offset), SEEK_SET) == 0;
#endif
}

bool FileStream::close() {
    if (file_ == nullptr) return false;
    const bool flushed = !fault_injection::fail_flush() && std::fflush(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    buffer_.reset();
    filled_ = consumed_ = 0;
    return flushed && closed;
}
