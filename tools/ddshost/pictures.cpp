/*
 * Converts loaded records into pictures and pictures into host images, and words what a conversion
 * loses. Going out, host_image_from_picture first collects the losses, then either builds indices
 * and a palette or reads each pixel through rgba_at, which gives every layout the same four
 * doubles, and packs them for the kind. Coming in, picture_from_load widens bytes or decodes
 * floats, and float_range with clipping_note reports what 16-bit output would clip. The functions
 * keep no state between calls; results are returned by value.
 */
#include "tools/ddshost/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "tools/ddshost/host_names.h"

namespace {

// Copies the bytes because `p` points into a byte buffer and need not be aligned for a float.
float load_float(const uint8_t* p) {
    float value;
    std::memcpy(&value, p, 4);
    return value;
}

// Both ends are settled before rounding, so infinities and huge values never reach the integer
// conversion. 0.5 becomes 32767.5 and rounds away from zero to 32768.
uint16_t to_unorm16(float value) {
    if (!(value > 0.0f)) return 0;  // NaN too
    if (value >= 1.0f) return 65535;
    return uint16_t(std::lround(double(value) * 65535.0));
}

uint8_t to_unorm8(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= 1.0) return 255;
    return uint8_t(std::lround(value * 255.0));
}

// One pixel of a picture as R, G, B, A. Integer samples become 0..1; floats
// stay exactly what they were (a double holds every float).
std::array<double, 4> rgba_at(const Picture& picture, size_t pixel) {
    // Starts as opaque black: pictures without an alpha channel keep the 1 in the last place.
    std::array<double, 4> out{0, 0, 0, 1};
    const double scale = picture.depth == 16 ? 65535.0 : 255.0;
    auto sample = [&](uint32_t c) {
        const size_t i = pixel * picture.channels + c;
        return picture.depth == 32 ? double(picture.floats[i]) : picture.samples[i] / scale;
    };
    if (!picture.palette.empty()) {
        // An index beyond the palette takes its last entry: with 16 entries, index 20 reads entry
        // 15.
        const auto& entry = picture.palette[std::min<size_t>(picture.samples[pixel], picture.palette.size() - 1)];
        for (int c = 0; c < 4; ++c) out[size_t(c)] = entry[size_t(c)] / 255.0;
        return out;
    }
    if (picture.channels <= 2) {
        out[0] = out[1] = out[2] = sample(0);
        if (picture.channels == 2) out[3] = sample(1);
    } else {
        for (uint32_t c = 0; c < picture.channels; ++c) out[c] = sample(c);
    }
    return out;
}

// An indexed picture also has one channel, so the palette has to be ruled out first; it counts as
// coloured even if its entries are all grey.
bool is_grey(const Picture& picture) { return picture.palette.empty() && picture.channels <= 2; }

bool kind_has_alpha(int32_t kind) { return kind == KIND_RGBA8 || kind == KIND_RGBA_F32; }
bool is_float_kind(int32_t kind) { return kind == KIND_MONO_F32 || kind == KIND_RGB_F32 || kind == KIND_RGBA_F32; }

// Whether any pixel is less than opaque: a palette entry, an alpha sample.
bool palette_has_alpha(const Picture& picture) {
    return std::any_of(picture.palette.begin(), picture.palette.end(), [](const auto& e) { return e[3] != 255; });
}
bool samples_have_alpha(const Picture& picture) {
    if (picture.channels != 2 && picture.channels != 4) return false;
    const size_t count = size_t(picture.width) * picture.height;
    const uint32_t alpha = picture.channels - 1;
    const uint16_t opaque = picture.depth == 16 ? 65535 : 255;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = i * picture.channels + alpha;
        // Float alpha is compared exactly, so 1.5 and NaN count as not opaque, just as 0.5 does.
        if (picture.depth == 32 ? picture.floats[at] != 1.0f : picture.samples[at] != opaque) return true;
    }
    return false;
}

// What saving `picture` as `kind` loses, one line each.
std::vector<std::string> losses(const Picture& picture, int32_t kind) {
    // The checks add up: a 16-bit RGBA picture with transparent pixels saved as KIND_MONO8 yields
    // three lines, for alpha, colour and rounding.
    std::vector<std::string> lost;
    if (!kind_has_alpha(kind)) {
        if (kind == KIND_INDEXED8 && palette_has_alpha(picture))
            lost.push_back("the palette's alpha (tRNS) is dropped: indexed8 files carry opaque palettes");
        else if (palette_has_alpha(picture) || samples_have_alpha(picture))
            lost.push_back("alpha is dropped: " + kind_name(kind) +
                           " has none, and the picture has transparent pixels");
    }
    if ((kind == KIND_MONO8 || kind == KIND_MONO_F32) && !is_grey(picture))
        lost.push_back("colours become grey (luminance 0.299 R + 0.587 G + 0.114 B)");
    if (!is_float_kind(kind) && picture.depth == 16) lost.push_back("16-bit samples are rounded to 8 bits");
    if (!is_float_kind(kind) && picture.depth == 32) lost.push_back("floats are clamped to 0..1 and rounded to 8 bits");
    return lost;
}

double luminance(const std::array<double, 4>& c) { return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]; }

// Indices and palette: the picture's own palette, else its colours when there
// are at most 256, else a 3-3-2 colour cube.
void make_indexed(const Picture& picture, HostImage& image) {
    // Every path fills one index byte per pixel; the last two build colours with alpha 255,
    // whatever the picture's own alpha was.
    const size_t count = size_t(picture.width) * picture.height;
    image.pixels.resize(count);
    if (!picture.palette.empty()) {
        image.palette = picture.palette;
        for (size_t i = 0; i < count; ++i) image.pixels[i] = uint8_t(picture.samples[i]);
        return;
    }
    std::map<std::array<uint8_t, 4>, uint8_t> colours;
    std::vector<std::array<uint8_t, 4>> pixel_colours(count);
    for (size_t i = 0; i < count; ++i) {
        const auto c = rgba_at(picture, i);
        pixel_colours[i] = {to_unorm8(c[0]), to_unorm8(c[1]), to_unorm8(c[2]), 255};
        // The map stops growing at 257 entries, which is enough to know that there are too many.
        // The loop still runs on, because the colour cube needs pixel_colours for every pixel.
        if (colours.size() <= 256) colours.emplace(pixel_colours[i], 0);
    }
    if (colours.size() <= 256) {
        // The map is ordered by R, then G, then B, so the palette depends on which colours occur
        // and not on where. At most 256 entries keep the last index at 255, within a byte.
        for (auto& [colour, index] : colours) {
            index = uint8_t(image.palette.size());
            image.palette.push_back(colour);
        }
        for (size_t i = 0; i < count; ++i) image.pixels[i] = colours[pixel_colours[i]];
        return;
    }
    image.notes.push_back("more than 256 colours: quantised to a 3-3-2 colour cube");
    // The index bits are rrrgggbb, each field stretched to 0..255. Index 182 has fields 5, 5 and
    // 2, which give the colour 182, 182, 170.
    for (uint32_t i = 0; i < 256; ++i)
        image.palette.push_back(
            {uint8_t((i >> 5) * 255 / 7), uint8_t(((i >> 2) & 7) * 255 / 7), uint8_t((i & 3) * 255 / 3), 255});
    for (size_t i = 0; i < count; ++i) {
        const auto& c = pixel_colours[i];
        // Inverse of the palette above: adding 127 before dividing by 255 picks the nearest level.
        // The colour 200, 200, 200 gives 1527 / 255 = 5 for red and green and 727 / 255 = 2 for
        // blue, so index 5 << 5 | 5 << 2 | 2 = 182.
        image.pixels[i] = uint8_t((c[0] * 7 + 127) / 255 << 5 | (c[1] * 7 + 127) / 255 << 2 | (c[2] * 3 + 127) / 255);
    }
}

}  // namespace

Picture picture_from_load(const LoadRecord& record, bool keep_floats) {
    Picture picture;
    // Anything that is no image, or has no pixels, comes back as an empty picture with zero size
    // and zero channels.
    if (!is_image_kind(record.kind) || record.pixels.empty()) return picture;
    picture.width = record.width;
    picture.height = record.height;
    const size_t count = size_t(record.width) * record.height;
    switch (record.kind) {
    case KIND_RGB8:
    case KIND_MONO8:
    case KIND_INDEXED8:
    case KIND_RGBA8:
        // At one byte per sample, bytes per pixel equal channels. The samples are widened to 16
        // bits but keep their values 0..255, and depth stays 8.
        picture.channels = kind_bytes_per_pixel[record.kind];
        picture.samples.assign(record.pixels.begin(), record.pixels.end());
        if (record.kind == KIND_INDEXED8) picture.palette.assign(record.palette.begin(), record.palette.end());
        break;
    default:  // the float kinds
        picture.channels = kind_bytes_per_pixel[record.kind] / 4;
        picture.depth = keep_floats ? 32 : 16;
        // Reads four bytes per sample, so the record must hold width * height * channels floats.
        for (size_t i = 0; i < count * picture.channels; ++i) {
            const float value = load_float(record.pixels.data() + 4 * i);
            if (keep_floats) picture.floats.push_back(value);
            else picture.samples.push_back(to_unorm16(value));
        }
        break;
    }
    return picture;
}

Picture alpha_over_black(const Picture& alpha) {
    Picture picture = alpha;
    picture.channels = 2;
    // Sizes come from `alpha`, since picture.sample_count() already counts two channels. Alpha
    // sample 7 lands in sample 15, and sample 14 stays 0 as its grey.
    picture.samples.assign(alpha.sample_count() * 2, 0);
    for (size_t i = 0; i < alpha.sample_count(); ++i) picture.samples[2 * i + 1] = alpha.samples[i];
    return picture;
}

FloatRange float_range(const LoadRecord& record) {
    FloatRange range;
    range.samples = record.pixels.size() / 4;
    bool first = true;
    for (size_t i = 0; i < range.samples; ++i) {
        const float value = load_float(record.pixels.data() + 4 * i);
        // Written as a negation so that NaN, which fails both comparisons, is counted as outside.
        range.outside += !(value >= 0.0f && value <= 1.0f);
        if (std::isnan(value)) continue;
        // The first number replaces the initial 0; otherwise samples from 0.2 to 0.9 would report
        // 0 as the lowest. If every sample is NaN, both ends stay 0.
        range.lowest = first ? value : std::min(range.lowest, value);
        range.highest = first ? value : std::max(range.highest, value);
        first = false;
    }
    return range;
}

std::string clipping_note(const FloatRange& range) {
    if (range.outside == 0) return "";
    char text[256];
    std::snprintf(text, sizeof text,
                  "%zu of %zu float samples lie outside 0..1 (from %g to %g) and are clipped in PNG; "
                  "-d DIR --float or -o NAME.pfm keeps them",
                  range.outside, range.samples, double(range.lowest), double(range.highest));
    return text;
}

HostImage host_image_from_picture(const Picture& picture, int32_t kind) {
    HostImage image;
    image.kind = kind;
    image.width = picture.width;
    image.height = picture.height;
    // Set before make_indexed runs, which may append its own note about quantising.
    image.notes = losses(picture, kind);
    const size_t count = size_t(picture.width) * picture.height;
    if (kind == KIND_INDEXED8) {
        make_indexed(picture, image);
        return image;
    }
    image.pixels.resize(count * kind_bytes_per_pixel[kind]);
    uint8_t* out = image.pixels.data();
    for (size_t i = 0; i < count; ++i) {
        const auto c = rgba_at(picture, i);
        // Grey pictures skip the luminance sum, because its rounded weights could change the last
        // bits of a float that should pass through unchanged.
        const double grey = is_grey(picture) ? c[0] : luminance(c);
        switch (kind) {
        case KIND_RGB8:
            for (int k = 0; k < 3; ++k) *out++ = to_unorm8(c[size_t(k)]);
            break;
        case KIND_RGBA8:
            for (int k = 0; k < 4; ++k) *out++ = to_unorm8(c[size_t(k)]);
            break;
        case KIND_MONO8: *out++ = to_unorm8(grey); break;
        default: {  // the float kinds: one, three or four floats
            const uint32_t floats = kind_bytes_per_pixel[kind] / 4;
            for (uint32_t k = 0; k < floats; ++k) {
                // Floats are stored without clamping; a picture of depth 32 gets its own value
                // back, since the trip through double is exact.
                const float value = float(floats == 1 ? grey : c[k]);
                std::memcpy(out, &value, 4);
                out += 4;
            }
        }
        }
    }
    return image;
}
