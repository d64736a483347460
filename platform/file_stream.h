// Thin, buffered binary file streams over the C library, with the one thing it
// does not give portably: an absolute 64-bit seek. Closing reports whether every
// buffered byte reached the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/memory.h"

class FileStream {
public:
    enum class Mode { read, write };  // "rb", "wb"

    FileStream() = default;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    ~FileStream() { close(); }

    bool open(const char* name, Mode mode);
    bool is_open() const { return file_ != nullptr; }

    // Bytes actually read; fewer than asked means end of file or an error.
    size_t read(void* destination, size_t bytes);
    // True when every byte was accepted.
    bool write(const void* source, size_t bytes);
    // Absolute position from the start of the file.
    bool seek(uint64_t offset);
    // True when the stream was open and flushing and closing both succeeded.
    bool close();

private:
    size_t read_from_file(void* destination, size_t bytes);

    std::FILE* file_ = nullptr;
    // Writing: the stream's buffer, which must outlive it. Reading: our own
    // read-ahead, holding file bytes [consumed_, filled_) not yet handed out.
    AlignedBuffer buffer_;
    size_t filled_ = 0;
    size_t consumed_ = 0;
};
