#include "platform/file_stream.h"

#include <limits>

#include "platform/fault_injection.h"

namespace {
// The C library's default of a few KiB costs one system call per few KiB:
// saving a large image took more than twice as long with it. Without the
// memory the default buffer still serves.
constexpr size_t WRITE_BUFFER_BYTES = size_t(256) << 10;
}  // namespace

bool FileStream::open(const char* name, Mode mode) {
    close();
    if (fault_injection::fail_open()) return false;
    file_ = std::fopen(name, mode == Mode::read ? "rb" : "wb");
    if (file_ == nullptr) return false;
    // Readers ask for whole rows or blocks, so a stream buffer would only split
    // each request in two system calls and copy part of it twice.
    if (mode == Mode::read) {
        std::setvbuf(file_, nullptr, _IONBF, 0);
    } else {
        write_buffer_ = AlignedBuffer(WRITE_BUFFER_BYTES);
        if (write_buffer_)
            std::setvbuf(file_, reinterpret_cast<char*>(write_buffer_.data()), _IOFBF, WRITE_BUFFER_BYTES);
    }
    return true;
}

size_t FileStream::read(void* destination, size_t bytes) {
    if (bytes == 0) return 0;
    return std::fread(destination, 1, fault_injection::limit_read(bytes), file_);
}

bool FileStream::write(const void* source, size_t bytes) {
    if (bytes == 0) return true;
    if (fault_injection::fail_write()) return false;
    return std::fwrite(source, 1, bytes, file_) == bytes;
}

bool FileStream::seek(uint64_t offset) {
    if (offset > uint64_t(std::numeric_limits<int64_t>::max())) return false;
    if (fault_injection::fail_seek()) return false;
#if defined(_WIN32)
    return _fseeki64(file_, int64_t(offset), SEEK_SET) == 0;
#else
    static_assert(sizeof(off_t) == 8, "64-bit file offsets are required");
    return fseeko(file_, off_t(offset), SEEK_SET) == 0;
#endif
}

bool FileStream::close() {
    if (file_ == nullptr) return false;
    const bool flushed = std::fflush(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    write_buffer_.reset();
    return flushed && closed;
}
