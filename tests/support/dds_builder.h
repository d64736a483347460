// Builds DDS files byte by byte at the file format's offsets (the kit's, not
// the module's records), so a wrong offset in either shows up.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_env.h"
#include "tools/file_format/dds_header.h"
#include "tools/file_format/file_layouts.h"

struct DdsBuilder {
    std::vector<unsigned char> bytes;

    // A header as a writer would fill it: sizes, flags, caps set plausibly.
    static DdsBuilder with_masks(uint32_t width, uint32_t height, uint32_t bits, uint32_t r, uint32_t g, uint32_t b,
                                 uint32_t a, uint32_t pixel_flags = file_format::DDPF_RGB) {
        return with_pixel_format(width, height, {file_format::PIXEL_FORMAT_SIZE, pixel_flags, 0, bits, {r, g, b, a}});
    }
    static DdsBuilder with_fourcc(uint32_t width, uint32_t height, uint32_t fourcc) {
        return with_pixel_format(width, height,
                                 {file_format::PIXEL_FORMAT_SIZE, file_format::DDPF_FOURCC, fourcc, 0, {}});
    }
    static DdsBuilder of_layout(const file_format::FileLayout& layout, uint32_t width, uint32_t height) {
        return with_pixel_format(width, height, file_format::pixel_format_of(layout));
    }
    static uint32_t fourcc(const char (&code)[5]) { return file_format::fourcc(code); }

    DdsBuilder& put_u32(size_t offset, uint32_t value) {
        file_format::le_write(bytes, offset, value);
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
    DdsBuilder& append_u16(uint16_t v) {
        file_format::le_append(bytes, v);
        return *this;
    }
    DdsBuilder& append_u32(uint32_t v) {
        file_format::le_append(bytes, v);
        return *this;
    }
    DdsBuilder& append_f32(float f) {
        file_format::le_append(bytes, f);
        return *this;
    }

    // Writes the file into the scratch folder and returns its path.
    std::string write(const std::string& name = "image.dds") const {
        std::string path = scratch_path(name);
        write_file_bytes(path, bytes);
        return path;
    }

private:
    static DdsBuilder with_pixel_format(uint32_t width, uint32_t height, const file_format::PixelFormat& pf) {
        file_format::Header h;
        h.width = width;
        h.height = height;
        h.pixel_format = pf;
        return DdsBuilder{file_format::header_bytes(h)};
    }
};
