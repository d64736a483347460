// Builds DDS files byte by byte at the file format's offsets, independently of
// the module's own records, so a wrong offset in either shows up.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_env.h"

struct DdsBuilder {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(128, 0);

    DdsBuilder() { put_u32(0, 0x20534444); }

    // A header as a writer would fill it: sizes, flags, caps set plausibly.
    static DdsBuilder with_masks(uint32_t width, uint32_t height, uint32_t bits, uint32_t r, uint32_t g,
                                 uint32_t b, uint32_t a, uint32_t pixel_flags = 0x40) {
        DdsBuilder d = common(width, height);
        d.put_u32(80, pixel_flags).put_u32(88, bits).put_u32(92, r).put_u32(96, g).put_u32(100, b).put_u32(104, a);
        return d;
    }
    static DdsBuilder with_fourcc(uint32_t width, uint32_t height, uint32_t fourcc) {
        DdsBuilder d = common(width, height);
        d.put_u32(80, 0x4).put_u32(84, fourcc);
        return d;
    }
    static uint32_t fourcc(const char (&code)[5]) {
        return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
               uint32_t(uint8_t(code[3])) << 24;
    }

    DdsBuilder& put_u32(size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[offset + size_t(i)] = uint8_t(value >> (8 * i));
        return *this;
    }
    DdsBuilder& append(const std::vector<unsigned char>& data) {
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    DdsBuilder& append_u8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    DdsBuilder& append_u16(uint16_t v) { return append({uint8_t(v), uint8_t(v >> 8)}); }
    DdsBuilder& append_u32(uint32_t v) {
        return append({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    }
    DdsBuilder& append_f32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return append_u32(v);
    }

    // Writes the file into the scratch folder and returns its path.
    std::string write(const std::string& name = "image.dds") const {
        std::string path = scratch_path(name);
        write_file_bytes(path, bytes);
        return path;
    }

private:
    static DdsBuilder common(uint32_t width, uint32_t height) {
        DdsBuilder d;
        d.put_u32(4, 124).put_u32(8, 0x1007).put_u32(12, height).put_u32(16, width).put_u32(76, 32).put_u32(108, 0x1000);
        return d;
    }
};
