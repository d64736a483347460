#include "loader/row_conversions.h"

#include <cstring>

namespace {

void convert_a8r8g8b8(const uint8_t* in, uint8_t* out, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
        uint32_t v;
        std::memcpy(&v, in, 4);
        v = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
        std::memcpy(out, &v, 4);
    }
}

struct LayoutConversion {
    PixelLayout layout;
    RowConversion conversion;
};

constexpr LayoutConversion CONVERSIONS[] = {
    {PixelLayout::A8R8G8B8, {KIND_RGBA8, convert_a8r8g8b8}},
    {PixelLayout::A8B8G8R8, {KIND_RGBA8, nullptr}},
};

}  // namespace

const RowConversion* row_conversion(PixelLayout layout) {
    for (const LayoutConversion& row : CONVERSIONS)
        if (row.layout == layout) return &row.conversion;
    return nullptr;
}
