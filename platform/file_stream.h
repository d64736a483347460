// Thin binary file streams over the C library. Reading goes to the file
// descriptor itself and never asks the file for bytes that the reader has not
// announced, so a load neither waits for nor consumes anything behind the data
// it needs (a pipe whose writer stays open, say). Writing is buffered by stdio,
// with the one thing it does not give portably: an absolute 64-bit seek.
// Closing reports whether every buffered byte reached the file. Files are
// opened close-on-exec (Linux) or not inheritable (Windows). A write to a pipe
// whose reader has gone fails rather than raise SIGPIPE in the host.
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

    // Reading: the reader will consume `bytes` more from the current position.
    // Reads ahead stay within them; without an announcement every read asks
    // the file for exactly what it was given to fill.
    void expect(uint64_t bytes);
    // Bytes actually read; fewer than asked means end of file or an error.
    // Waits only until the asked bytes have arrived.
    size_t read(void* destination, size_t bytes);
    // The next `bytes` (at most VIEW_BYTES) where they lie in the read-ahead,
    // consumed as by read() and the caller's until the next call on the
    // stream; a reader converts them from there, or there in place, or hands
    // them on, without copying them first. Null when
    // they cannot all be had there (more than VIEW_BYTES, no read-ahead, part
    // of them left by a short read, or the file ends first); then nothing is
    // consumed, and read() gives what there is.
    uint8_t* view(size_t bytes);
    static constexpr size_t VIEW_BYTES = size_t(16) << 10;
    // True when every byte was accepted.
    bool write(const void* source, size_t bytes);
    // Absolute position from the start of the file.
    bool seek(uint64_t offset);
    // True when the stream was open and closing (and, after writing, flushing) succeeded.
    bool close();

private:
    // System reads into `destination` until `needed` bytes have arrived, each
    // asking for what is left of `most`: at least `needed`, at most `most`,
    // fewer only at end of file or on an error.
    size_t read_from_file(uint8_t* destination, size_t needed, size_t most);

    std::FILE* file_ = nullptr;
    int descriptor_ = -1;  // of file_, for reading
    bool writing_ = false;
    bool writes_to_pipe_ = false;  // a write may raise SIGPIPE (Linux)
    // Writing: the stream's buffer, which must outlive it. Reading: our own
    // read-ahead, holding file bytes [consumed_, filled_) not yet handed out.
    AlignedBuffer buffer_;
    size_t filled_ = 0;
    size_t consumed_ = 0;
    uint64_t announced_ = 0;  // announced bytes not yet taken from the file
};
