/*
 * Writes and reads PNG files with libpng. write_png prepares its buffers, then makes the libpng
 * calls that emit the picture inside run_guarded, converting one row at a time; the callbacks
 * leave the reason for a failed write in a PngOutput, which is examined after the libpng
 * structures are gone. read_png lets read_png_file decode the whole file into bytes and then
 * unpacks them into 16-bit samples.
 */
#include "tools/ddshost/picture_files.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "tools/ddshost/stdio_file.h"
#include "tools/host/libpng_guard.h"
#include "tools/host/png_read.h"

namespace {

// Writes through our own calls, so that a failed write keeps the system's
// reason (libpng's own says only "Write Error").
struct PngOutput {
    // Borrowed: the File in write_png owns it and must outlive the libpng calls.
    std::FILE* file;
    int failure = 0;  // errno of the first failed write or flush
};
void on_png_write(png_structp png, png_bytep data, size_t length) {
    auto& out = *static_cast<PngOutput*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, out.file) != length) {
        // Has to be stored before png_error, which does not return. The first reason is kept, as
        // later failures may be mere consequences.
        if (out.failure == 0) out.failure = errno;
        png_error(png, "write failed");
    }
}
// Records a failure without raising a libpng error; write_png finds it in `failure` even when the
// guarded block ends normally.
void on_png_flush(png_structp png) {
    auto& out = *static_cast<PngOutput*>(png_get_io_ptr(png));
    if (std::fflush(out.file) != 0 && out.failure == 0) out.failure = errno;
}

int colour_type_for(const Picture& picture) {
    // Tested first, because an indexed picture has one channel and would otherwise be written as
    // grey.
    if (!picture.palette.empty()) return PNG_COLOR_TYPE_PALETTE;
    switch (picture.channels) {
    case 1: return PNG_COLOR_TYPE_GRAY;
    case 2: return PNG_COLOR_TYPE_GRAY_ALPHA;
    case 3: return PNG_COLOR_TYPE_RGB;
    default: return PNG_COLOR_TYPE_RGB_ALPHA;
    }
}

// Fast: the quickest deflate level, run-length matches only, after the Sub
// filter, which still takes most of the size out of smooth pictures; noise
// costs no match search. Small: the strongest level with
// libpng's per-row choice among all filters.
void set_effort(png_structp png, PngEffort effort) {
    if (effort == PngEffort::fast) {
        png_set_compression_level(png, Z_BEST_SPEED);
        png_set_compression_strategy(png, Z_RLE);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    } else {
        png_set_compression_level(png, Z_BEST_COMPRESSION);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    }
}

}  // namespace

bool write_png(const std::string& path, const Picture& picture, PngEffort effort, std::string& error) {
    File file = create_file(path, error);
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, keep_png_error, drop_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // `info` is null if either structure could not be made, and png_destroy_write_struct accepts a
    // null `png`.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    const uint32_t bytes_per_sample = picture.depth == 16 ? 2 : 1;
    // The buffers are built before the guarded block, and the block creates no object that needs
    // destroying, so a libpng error that leaves it midway leaks nothing.
    std::vector<uint8_t> row(size_t(picture.width) * picture.channels * bytes_per_sample);
    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    bool any_alpha = false;
    for (const auto& entry : picture.palette) {
        colours.push_back({entry[0], entry[1], entry[2]});
        alphas.push_back(entry[3]);
        // A palette that is opaque throughout is written without a tRNS chunk.
        any_alpha |= entry[3] != 255;
    }
    PngOutput output{file.get()};
    const bool ok = run_guarded(png, [&] {
        png_set_write_fn(png, &output, on_png_write, on_png_flush);
        png_set_IHDR(png, info, picture.width, picture.height, int(picture.depth), colour_type_for(picture),
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        set_effort(png, effort);
        // Palette and transparency must be set before png_write_info, which writes the chunks that
        // precede the pixel data.
        if (!colours.empty()) {
            png_set_PLTE(png, info, colours.data(), int(colours.size()));
            if (any_alpha) png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
        }
        png_write_info(png, info);
        const size_t per_row = size_t(picture.width) * picture.channels;
        for (uint32_t y = 0; y < picture.height; ++y) {
            const uint16_t* samples = picture.samples.data() + y * per_row;
            if (bytes_per_sample == 2) {  // PNG stores 16-bit samples big-endian
                // 0x1234 goes out as 0x12, 0x34, whatever the byte order of the machine.
                for (size_t i = 0; i < per_row; ++i) {
                    row[2 * i] = uint8_t(samples[i] >> 8);
                    row[2 * i + 1] = uint8_t(samples[i]);
                }
            } else {
                for (size_t i = 0; i < per_row; ++i) row[i] = uint8_t(samples[i]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    });
    png_destroy_write_struct(&png, &info);
    // Looked at before `ok`: a failed write also makes `ok` false, and then the system's reason
    // should win over libpng's text. errno is put back because calls made since the failure may
    // have changed it.
    if (output.failure != 0) {
        errno = output.failure;
        return close_written(std::move(file), false, path, error);
    }
    if (!ok) {
        // `error` was handed to libpng's error callback when the structure was created; its text
        // gets the path in front.
        error = path + ": " + error;
        return false;
    }
    return close_written(std::move(file), true, path, error);
}

bool read_png(const std::string& path, Picture& picture, bool keep_palette, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = open_failure("open", path);
        return false;
    }
    PngPicture png;
    if (!read_png_file(file.get(), keep_palette ? PngSamples::own_or_indices : PngSamples::own, png, error)) {
        error = path + ": the PNG data is damaged (libpng: " + error + ")";
        return false;
    }
    // Nothing in `picture` is touched until decoding has succeeded. Width, height and channels
    // must be set before sample_count() is used below.
    picture.width = png.width;
    picture.height = png.height;
    picture.channels = png.channels;
    picture.depth = png.depth;
    picture.palette = std::move(png.palette);
    picture.samples.resize(picture.sample_count());
    const size_t per_row = size_t(picture.width) * picture.channels;
    for (uint32_t y = 0; y < picture.height; ++y) {
        // Source rows are png.row_bytes apart, while the samples are packed at per_row.
        const uint8_t* bytes = png.bytes.data() + y * png.row_bytes;
        uint16_t* samples = picture.samples.data() + y * per_row;
        // At 16 bits the bytes 0x12, 0x34 become 0x1234; 8-bit values are widened without scaling,
        // so 255 stays 255.
        for (size_t i = 0; i < per_row; ++i)
            samples[i] = picture.depth == 16 ? uint16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]) : bytes[i];
    }
    return true;
}
