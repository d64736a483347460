// Small helpers for writing expected host rows and file pixels in tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/test_env.h"
#include "tools/file_format/dds_header.h"

using Bytes = std::vector<unsigned char>;

inline Bytes float_bytes(std::initializer_list<float> values) {
    Bytes out(values.size() * 4);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

inline Bytes u16_bytes(std::initializer_list<uint16_t> values) {
    Bytes out;
    for (uint16_t v : values) file_format::le_append(out, v);
    return out;
}

inline Bytes u32_bytes(std::initializer_list<uint32_t> values) {
    Bytes out;
    for (uint32_t v : values) file_format::le_append(out, v);
    return out;
}

inline float bits_to_float(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The unsigned-to-float rule: a double-precision quotient, rounded once.
inline float unorm(uint32_t value, uint32_t largest) { return float(double(value) / double(largest)); }

// The first differing byte, as text, or empty when equal.
inline std::string first_difference(const Bytes& want, const unsigned char* have, size_t have_size) {
    if (have_size != want.size()) return "size " + std::to_string(have_size) + ", want " + std::to_string(want.size());
    for (size_t i = 0; i < want.size(); ++i)
        if (want[i] != have[i])
            return "byte " + std::to_string(i) + " is " + std::to_string(have[i]) + ", want " + std::to_string(want[i]);
    return {};
}

// Header plus data, written to a scratch file (concatenating into a fresh
// vector also sidesteps a spurious -Warray-bounds of GCC 12 on a builder temporary).
template <typename Header>
std::string write_dds(const Header& header, const Bytes& data, const std::string& name = "image.dds") {
    Bytes all(header.bytes.size() + data.size());
    std::memcpy(all.data(), header.bytes.data(), header.bytes.size());
    if (!data.empty()) std::memcpy(all.data() + header.bytes.size(), data.data(), data.size());
    const std::string path = scratch_path(name);
    write_file_bytes(path, all);
    return path;
}
