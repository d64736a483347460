// The module's only way to allocate: through the C runtime, 64-byte aligned
// (row reads from the page cache into unaligned buffers were measured several
// times slower).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

inline constexpr size_t BUFFER_ALIGNMENT = 64;

// Null when the memory cannot be had.
void* allocate_aligned(size_t bytes);
void free_aligned(void* block);

// Owns one aligned block; empty when allocation failed.
class AlignedBuffer {
public:
    AlignedBuffer() = default;
    explicit AlignedBuffer(size_t bytes) : data_(static_cast<uint8_t*>(allocate_aligned(bytes))) {}
    AlignedBuffer(AlignedBuffer&& other) noexcept : data_(std::exchange(other.data_, nullptr)) {}
    AlignedBuffer& operator=(AlignedBuffer&& other) noexcept {
        std::swap(data_, other.data_);
        return *this;
    }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    ~AlignedBuffer() { free_aligned(data_); }

    explicit operator bool() const { return data_ != nullptr; }
    uint8_t* data() const { return data_; }
    void reset() { free_aligned(std::exchange(data_, nullptr)); }

private:
    uint8_t* data_ = nullptr;
};

// Rounds a byte count up to the alignment, so a second region in one block
// starts aligned too. False when that cannot be represented.
inline bool round_up_to_alignment(uint64_t bytes, uint64_t& rounded) {
    if (bytes > UINT64_MAX - (BUFFER_ALIGNMENT - 1)) return false;
    rounded = (bytes + BUFFER_ALIGNMENT - 1) & ~uint64_t(BUFFER_ALIGNMENT - 1);
    return true;
}
