// Writes one small DDS file for each pixel layout the loader reads, byte by
// byte from the file format, so the gallery and the tool's checks have files
// whose content is known: colour bars, a red/green gradient and an alpha ramp
// over colour bars. Also writes samples.tsv: file, layout name, width, height.
// With --count it prints how many sample files it writes, one per layout.
//
// The masks and codes come from the file-format kit's description of the
// layouts, not from the module's layout table, so the samples check that table too.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/file_format/file_layouts.h"

namespace {

using namespace file_format;

using SampleLayout = FileLayout;
using Encoding = PixelEncoding;

// 1 to 5 for "DXT1" to "DXT5".
uint32_t dxt_variant(const SampleLayout& layout) { return (layout.fourcc >> 24) - '0'; }

// Odd width for the row layouts, so a padded row would show; partial blocks
// on both edges for the block layouts.
constexpr uint32_t ROW_WIDTH = 95, ROW_HEIGHT = 64;
constexpr uint32_t BLOCK_WIDTH = 94, BLOCK_HEIGHT = 62;

struct Colour {
    double r, g, b, a;
    double luminance() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};

// Top quarter: eight colour bars. Middle half: red grows to the right, green
// downwards, blue falls to the right. Bottom quarter: the bars again, with
// alpha rising from 0 at the left edge to 1 at the right.
Colour pattern(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    static constexpr Colour BARS[8] = {{1, 1, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {0, 1, 0, 1},
                                       {1, 0, 1, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}};
    const double across = width > 1 ? double(x) / (width - 1) : 0.0;
    const Colour bar = BARS[std::min<uint32_t>(x * 8 / width, 7)];
    const uint32_t band_top = height / 4, band_bottom = height - height / 4;
    if (y < band_top) return bar;
    if (y >= band_bottom) return {bar.r, bar.g, bar.b, across};
    const double down = band_bottom - band_top > 1 ? double(y - band_top) / (band_bottom - band_top - 1) : 0.0;
    return {across, down, 1.0 - across, 1.0};
}

uint32_t quantise(double value, uint32_t max) { return uint32_t(std::lround(std::clamp(value, 0.0, 1.0) * max)); }

uint16_t float_to_half(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000;
    const int exponent = int((bits >> 23) & 0xff) - 127 + 15;
    uint32_t mantissa = bits & 0x7fffff;
    if (exponent <= 0) return uint16_t(sign);  // our values never need subnormals
    if (exponent >= 31) return uint16_t(sign | 0x7c00);
    uint32_t half = sign | uint32_t(exponent) << 10 | mantissa >> 13;
    mantissa &= 0x1fff;
    if (mantissa > 0x1000 || (mantissa == 0x1000 && (half & 1))) ++half;  // round to nearest even
    return uint16_t(half);
}

uint32_t mask_shift(uint32_t mask) { return mask ? uint32_t(std::countr_zero(mask)) : 0; }

// One pixel word from the masks: each mask's field holds its channel scaled
// to the field's width.
uint32_t pack_masks(const SampleLayout& layout, const Colour& c) {
    double values[4] = {c.r, c.g, c.b, c.a};
    if (layout.encoding == Encoding::luminance) values[0] = c.luminance();
    if (layout.encoding == Encoding::alpha_only) values[3] = c.luminance() * c.a;
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        const uint32_t mask = layout.masks[i];
        if (mask == 0) continue;
        const uint32_t max = mask >> mask_shift(mask);
        word |= quantise(values[i], max) << mask_shift(mask);
    }
    return word;
}

// The palette is a 3-3-2 colour cube: index bits RRRGGGBB.
uint8_t palette_index(const Colour& c) {
    return uint8_t(quantise(c.r, 7) << 5 | quantise(c.g, 7) << 2 | quantise(c.b, 3));
}

void put_palette(Bytes& out) {
    for (uint32_t i = 0; i < 256; ++i) {
        out.push_back(uint8_t((i >> 5) * 255 / 7));
        out.push_back(uint8_t(((i >> 2) & 7) * 255 / 7));
        out.push_back(uint8_t((i & 3) * 255 / 3));
        out.push_back(255);
    }
}

void put_pixel(Bytes& out, const SampleLayout& layout, const Colour& c) {
    const double channels[4] = {c.r, c.g, c.b, c.a};
    switch (layout.encoding) {
    case Encoding::masks:
    case Encoding::luminance:
    case Encoding::alpha_only: le_append(out, pack_masks(layout, c), layout.bits / 8); break;
    case Encoding::palette: out.push_back(palette_index(c)); break;
    case Encoding::palette_alpha:
        out.push_back(palette_index(c));
        out.push_back(uint8_t(quantise(c.a, 255)));
        break;
    case Encoding::unorm16:
        for (uint32_t i = 0; i < layout.channels; ++i) le_append(out, uint16_t(quantise(channels[i], 65535)));
        break;
    case Encoding::half:
        for (uint32_t i = 0; i < layout.channels; ++i) le_append(out, float_to_half(float(channels[i])));
        break;
    case Encoding::float32:
        for (uint32_t i = 0; i < layout.channels; ++i) le_append(out, float(channels[i]));
        break;
    case Encoding::blocks: break;
    }
}

// ---- block compression: simple, not optimal; enough to be recognisable ----

using Rgba8 = std::array<int, 4>;

uint16_t pack565(const Rgba8& c) {
    return uint16_t(quantise(c[0] / 255.0, 31) << 11 | quantise(c[1] / 255.0, 63) << 5 | quantise(c[2] / 255.0, 31));
}

Rgba8 unpack565(uint16_t v) {
    return {int((v >> 11) * 255 / 31), int(((v >> 5) & 63) * 255 / 63), int((v & 31) * 255 / 31), 255};
}

int distance(const Rgba8& a, const Rgba8& b) {
    int sum = 0;
    for (size_t i = 0; i < 3; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

// The endpoints are the two colours of the block farthest apart; each pixel
// takes the nearest entry of the palette the decoder will build.
void put_colour_block(Bytes& out, const std::array<Rgba8, 16>& pixels, bool allow_transparent) {
    auto counts = [&](const Rgba8& p) { return !allow_transparent || p[3] >= 128; };
    bool transparent = false;
    Rgba8 first{0, 0, 0, 255}, second{0, 0, 0, 255};
    int widest = -1;
    for (const Rgba8& p : pixels) {
        if (!counts(p)) {
            transparent = true;
            continue;
        }
        for (const Rgba8& q : pixels) {
            if (counts(q) && distance(p, q) > widest) widest = distance(p, q), first = p, second = q;
        }
    }
    uint16_t c0 = pack565(first), c1 = pack565(second);
    // Four colours need c0 > c1; c0 <= c1 selects three colours and transparency.
    if ((c0 < c1) != transparent) std::swap(c0, c1);
    const Rgba8 e0 = unpack565(c0), e1 = unpack565(c1);
    std::array<Rgba8, 4> palette{e0, e1, e0, e1};
    const bool four_colour = !transparent && c0 > c1;
    for (size_t i = 0; i < 3; ++i) {
        if (four_colour) {
            palette[2][i] = (2 * e0[i] + e1[i]) / 3;
            palette[3][i] = (e0[i] + 2 * e1[i]) / 3;
        } else {
            palette[2][i] = (e0[i] + e1[i]) / 2;
        }
    }
    const int choices = four_colour ? 4 : 3;
    uint32_t indices = 0;
    for (int k = 0; k < 16; ++k) {
        uint32_t best = 0;
        if (transparent && pixels[size_t(k)][3] < 128) {
            best = 3;
        } else {
            for (int j = 1; j < choices; ++j)
                if (distance(pixels[size_t(k)], palette[size_t(j)]) < distance(pixels[size_t(k)], palette[best]))
                    best = uint32_t(j);
        }
        indices |= best << (2 * k);
    }
    le_append(out, c0);
    le_append(out, c1);
    le_append(out, indices);
}

void put_explicit_alpha(Bytes& out, const std::array<Rgba8, 16>& pixels) {
    uint64_t word = 0;
    for (int k = 0; k < 16; ++k) word |= uint64_t(quantise(pixels[size_t(k)][3] / 255.0, 15)) << (4 * k);
    le_append(out, word);
}

void put_interpolated_alpha(Bytes& out, const std::array<Rgba8, 16>& pixels) {
    int a0 = 0, a1 = 255;
    for (const Rgba8& p : pixels) a0 = std::max(a0, p[3]), a1 = std::min(a1, p[3]);
    std::array<int, 8> palette{a0, a1, 0, 0, 0, 0, 0, 0};
    for (int k = 1; k <= 6; ++k) palette[size_t(k + 1)] = ((7 - k) * a0 + k * a1) / 7;  // eight-value mode
    uint64_t field = 0;
    for (int k = 0; k < 16; ++k) {
        uint64_t best = 0;
        if (a0 > a1) {
            for (uint64_t j = 1; j < 8; ++j)
                if (std::abs(pixels[size_t(k)][3] - palette[j]) < std::abs(pixels[size_t(k)][3] - palette[best]))
                    best = j;
        }
        field |= best << (3 * k);
    }
    out.push_back(uint8_t(a0));
    out.push_back(uint8_t(a1));
    le_append(out, field, 6);
}

void put_blocks(Bytes& out, uint32_t variant, uint32_t width, uint32_t height) {
    const bool premultiplied = variant == 2 || variant == 4;
    for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
        for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
            std::array<Rgba8, 16> pixels{};
            for (uint32_t k = 0; k < 16; ++k) {
                // Pixels beyond the edge repeat the edge pixel.
                const uint32_t x = std::min(bx * 4 + k % 4, width - 1), y = std::min(by * 4 + k / 4, height - 1);
                Colour c = pattern(x, y, width, height);
                if (premultiplied) c = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
                pixels[k] = {int(quantise(c.r, 255)), int(quantise(c.g, 255)), int(quantise(c.b, 255)),
                             int(quantise(c.a, 255))};
            }
            if (variant == 2 || variant == 3) put_explicit_alpha(out, pixels);
            if (variant == 4 || variant == 5) put_interpolated_alpha(out, pixels);
            put_colour_block(out, pixels, variant == 1);
        }
    }
}

// ---- the file ----

Bytes make_sample(const SampleLayout& layout, uint32_t width, uint32_t height) {
    const bool blocks = layout.shape == LayoutShape::blocks;
    const bool palette = layout.shape == LayoutShape::palette;
    const uint32_t pitch_or_size = palette  ? 1024
                                   : blocks ? ((width + 3) / 4) * ((height + 3) / 4) * layout.file_bytes
                                            : width * layout.file_bytes;

    Header header = header_of(layout, width, height, pitch_or_size);
    header.flags = DDSD_REQUIRED | (palette || blocks ? DDSD_LINEARSIZE : DDSD_PITCH);
    Bytes out = header_bytes(header);

    if (palette) put_palette(out);
    if (blocks) {
        put_blocks(out, dxt_variant(layout), width, height);
    } else {
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) put_pixel(out, layout, pattern(x, y, width, height));
    }
    return out;
}

bool write_file(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--count") {  // how many files a run writes, for the scripts
        std::printf("%zu\n", file_layouts().size());
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_samples DIR | make_samples --count\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    std::string list;
    for (const SampleLayout& layout : file_layouts()) {
        const bool blocks = layout.shape == LayoutShape::blocks;
        const uint32_t width = blocks ? BLOCK_WIDTH : ROW_WIDTH, height = blocks ? BLOCK_HEIGHT : ROW_HEIGHT;
        const std::string name = std::string(layout.name) + ".dds";
        if (!write_file(dir / name, make_sample(layout, width, height))) {
            std::fprintf(stderr, "make_samples: cannot write %s\n", (dir / name).string().c_str());
            return 1;
        }
        list += name + "\t" + layout.title + "\t" + std::to_string(width) + "\t" + std::to_string(height) + "\n";
    }
    if (!write_file(dir / "samples.tsv", Bytes(list.begin(), list.end()))) return 1;
    return 0;
}
