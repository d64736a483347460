/*
 * Reads and writes PNG through libpng and PFM through stdio, with Picture as the common form in
 * memory. Both PNG functions hand `error` to libpng as its error pointer, make their main libpng
 * calls inside run_guarded, and destroy the libpng structs afterwards whether or not the body
 * finished. A libpng error therefore arrives as text in `error` together with a false from
 * run_guarded. PNG uses the picture's integer samples and PFM its floats; a four-channel PFM
 * picture is split over two files, which read_pfm joins again.
 */
#include "tools/ddshost/picture_files.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

// unique_ptr calls this only for a non-null pointer, so a failed fopen needs no special case. The
// writers release the pointer and call fclose themselves, because a deleter cannot report the
// result.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports errors by longjmp. The jump lands here, in a frame that owns
// nothing; everything `body` touches lives in the caller.
template <class Body>
bool run_guarded(png_structp png, Body&& body) {
    // setjmp returns 0 when first called and non-zero when png_longjmp comes back to it. The body
    // has to run from this frame: a jump into a function that has already returned is undefined.
    if (setjmp(png_jmpbuf(png))) return false;
    body();
    return true;
}

// libpng requires that an error handler does not return. The message is copied into the caller's
// `error` string before the jump, since nothing after the jump would run.
void on_png_error(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}
// Warnings are dropped on purpose of this empty handler; with a null handler libpng would print
// them to stderr.
void on_png_warning(png_structp, png_const_charp) {}

int colour_type_for(const Picture& picture) {
    // The palette is tested first because an indexed picture has one channel and would otherwise
    // be written as grey.
    if (!picture.palette.empty()) return PNG_COLOR_TYPE_PALETTE;
    switch (picture.channels) {
    case 1: return PNG_COLOR_TYPE_GRAY;
    case 2: return PNG_COLOR_TYPE_GRAY_ALPHA;
    case 3: return PNG_COLOR_TYPE_RGB;
    default: return PNG_COLOR_TYPE_RGB_ALPHA;
    }
}

}  // namespace

bool write_png(const std::string& path, const Picture& picture, std::string& error) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = "cannot create " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Covers both failures: no png struct, or a png struct without its info. libpng's destroy call
    // accepts a pointer to null, and `file` closes itself on return.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    const uint32_t bytes_per_sample = picture.depth == 16 ? 2 : 1;
    // The row buffer and the palette vectors are declared outside the body because a longjmp runs
    // no destructors; here they are freed normally even after an error.
    std::vector<uint8_t> row(size_t(picture.width) * picture.channels * bytes_per_sample);
    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    bool any_alpha = false;
    // PNG keeps colours and alphas in separate chunks, so each RGBA entry is split in two. The
    // tRNS chunk is written only if some entry is not 255.
    for (const auto& entry : picture.palette) {
        colours.push_back({entry[0], entry[1], entry[2]});
        alphas.push_back(entry[3]);
        any_alpha |= entry[3] != 255;
    }
    const bool ok = run_guarded(png, [&] {
        png_init_io(png, file.get());
        png_set_IHDR(png, info, picture.width, picture.height, int(picture.depth), colour_type_for(picture),
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // The palette has to be set before png_write_info, which is the call that writes PLTE and
        // tRNS to the file.
        if (!colours.empty()) {
            png_set_PLTE(png, info, colours.data(), int(colours.size()));
            if (any_alpha) png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
        }
        png_write_info(png, info);
        const size_t per_row = size_t(picture.width) * picture.channels;
        for (uint32_t y = 0; y < picture.height; ++y) {
            const uint16_t* samples = picture.samples.data() + y * per_row;
            for (size_t i = 0; i < per_row; ++i) {
                if (bytes_per_sample == 2) {  // PNG stores 16-bit samples big-endian
                    // Sample 0x1234 becomes the bytes 0x12, 0x34, whatever the byte order of the
                    // host.
                    row[2 * i] = uint8_t(samples[i] >> 8);
                    row[2 * i + 1] = uint8_t(samples[i]);
                } else {
                    row[i] = uint8_t(samples[i]);
                }
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    });
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only here, so a full disk can first show up in fclose.
    // release() keeps the deleter from closing the file twice. When libpng has failed already, its
    // message is kept and gets the path in front below.
    if (std::fclose(file.release()) != 0 && ok) {
        error = "cannot finish writing " + path;
        return false;
    }
    if (!ok) error = path + ": " + error;
    return ok;
}

// Palette entries are appended and nothing here clears the picture, so callers pass a fresh one.
// After a failure it may be partly filled and should not be used.
bool read_png(const std::string& path, Picture& picture, bool keep_palette, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    // Everything with a destructor lives out here: the jump skips the body's frame.
    std::vector<uint8_t> image_bytes;
    std::vector<png_bytep> rows;
    const bool ok = run_guarded(png, [&] {
        png_init_io(png, file.get());
        png_read_info(png, info);
        // Indices survive only when the file is indexed and the caller asked for them; all other
        // images take the expanding branch and leave the palette alone.
        const bool indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && keep_palette;
        if (indexed) {
            png_colorp colours = nullptr;
            int colour_count = 0;
            png_get_PLTE(png, info, &colours, &colour_count);
            png_bytep alphas = nullptr;
            int alpha_count = 0;
            png_get_tRNS(png, info, &alphas, &alpha_count, nullptr);
            // tRNS may be shorter than the palette or absent, and entries beyond it are opaque:
            // three colours with one alpha value a get a, 255, 255. Without the chunk alpha_count
            // stays 0.
            for (int i = 0; i < colour_count; ++i)
                picture.palette.push_back({colours[i].red, colours[i].green, colours[i].blue,
                                           uint8_t(i < alpha_count ? alphas[i] : 255)});
            png_set_packing(png);  // 1, 2 and 4-bit indices to bytes
        } else {
            png_set_expand(png);  // palettes to RGB, small greys to 8 bits, tRNS to alpha
        }
        png_set_interlace_handling(png);
        // Applies the transformations chosen above to `info`, so the getters below describe the
        // decoded rows and not the file. A 4-bit grey image now reports 8 bits, an expanded
        // palette three or four channels. The buffers are sized from these values, so this call
        // must come first.
        png_read_update_info(png, info);
        picture.width = png_get_image_width(png, info);
        picture.height = png_get_image_height(png, info);
        picture.channels = png_get_channels(png, info);
        picture.depth = png_get_bit_depth(png, info) == 16 ? 16 : 8;
        picture.samples.resize(picture.sample_count());
        // Interlaced images need every pass over every row, so read them whole.
        const size_t row_bytes = png_get_rowbytes(png, info);
        const size_t per_row = size_t(picture.width) * picture.channels;
        image_bytes.resize(row_bytes * picture.height);
        rows.resize(picture.height);
        // These pointers lead into image_bytes, which must not be resized from here until the
        // samples are copied out.
        for (uint32_t y = 0; y < picture.height; ++y) rows[y] = image_bytes.data() + y * row_bytes;
        png_read_image(png, rows.data());
        for (uint32_t y = 0; y < picture.height; ++y) {
            const uint8_t* bytes = rows[y];
            uint16_t* samples = picture.samples.data() + y * per_row;
            // Joins big-endian pairs: bytes 0x12, 0x34 become 0x1234. 8-bit samples and palette
            // indices are widened without scaling, so 200 stays 200.
            for (size_t i = 0; i < per_row; ++i)
                samples[i] = picture.depth == 16 ? uint16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]) : bytes[i];
        }
        png_read_end(png, nullptr);
    });
    // Reached on success and after a jump alike, so the structs are freed on both paths.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) error = path + ": " + error;
    return ok;
}

std::string alpha_path(const std::string& pfm_path) {
    std::filesystem::path path = pfm_path;
    path.replace_extension(".alpha.pfm");
    return path.string();
}

namespace {

bool write_one_pfm(const std::string& path, const Picture& picture, uint32_t first, uint32_t count,
                   std::string& error) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = "cannot create " + path;
        return false;
    }
    // A negative scale marks little-endian floats; rows go bottom to top.
    std::fprintf(file.get(), "%s\n%u %u\n-1.0\n", count == 1 ? "Pf" : "PF", picture.width, picture.height);
    std::vector<float> row(size_t(picture.width) * count);
    bool ok = true;
    // Rows are visited from height - 1 down to 0, because the picture holds its top row first and
    // the file its bottom row.
    for (uint32_t y = picture.height; y-- > 0 && ok;) {
        for (uint32_t x = 0; x < picture.width; ++x)
            for (uint32_t c = 0; c < count; ++c)
                row[size_t(x) * count + c] =
                    picture.floats[(size_t(y) * picture.width + x) * picture.channels + first + c];
        ok = std::fwrite(row.data(), sizeof(float), row.size(), file.get()) == row.size();
    }
    // fclose stands first in the condition so that the file is closed even when a row has failed
    // already.
    if (std::fclose(file.release()) != 0 || !ok) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

bool write_pfm(const std::string& path, const Picture& picture, std::string& error) {
    if (picture.channels == 4)
        return write_one_pfm(path, picture, 0, 3, error) && write_one_pfm(alpha_path(path), picture, 3, 1, error);
    return write_one_pfm(path, picture, 0, picture.channels, error);
}

namespace {

bool read_one_pfm(const std::string& path, Picture& picture, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"));
    char kind[3] = {};
    unsigned width = 0, height = 0;
    double scale = 0;
    // The null test must stay first, as it keeps fscanf away from a file that did not open. "%2s"
    // stores at most two characters and the terminator, which fills `kind` exactly.
    if (!file || std::fscanf(file.get(), "%2s %u %u %lf", kind, &width, &height, &scale) != 4 ||
        std::fgetc(file.get()) == EOF || (std::strcmp(kind, "Pf") != 0 && std::strcmp(kind, "PF") != 0)) {
        error = path + ": not a PFM file";
        return false;
    }
    // Drops whatever the caller's picture held, such as a palette or integer samples, before the
    // new layout is set.
    picture = Picture{};
    picture.width = width;
    picture.height = height;
    picture.channels = kind[1] == 'F' ? 3 : 1;
    picture.depth = 32;
    picture.floats.resize(picture.sample_count());
    const size_t per_row = size_t(width) * picture.channels;
    // The first row in the file lands in the last row of the picture: with height 3, y takes the
    // values 2, 1, 0.
    for (uint32_t y = height; y-- > 0;) {
        float* row = picture.floats.data() + y * per_row;
        if (std::fread(row, sizeof(float), per_row, file.get()) != per_row) {
            error = path + ": pixel data ends early";
            return false;
        }
        if (scale > 0) {  // big-endian floats
            for (size_t i = 0; i < per_row; ++i) {
                uint32_t bits;
                std::memcpy(&bits, &row[i], 4);
                bits = __builtin_bswap32(bits);
                std::memcpy(&row[i], &bits, 4);
            }
        }
    }
    return true;
}

}  // namespace

bool read_pfm(const std::string& path, Picture& picture, std::string& error) {
    if (!read_one_pfm(path, picture, error)) return false;
    std::error_code ignored;
    // Only a three-channel picture looks for an alpha file; a grey one returns as it is.
    if (picture.channels != 3 || !std::filesystem::exists(alpha_path(path), ignored)) return true;
    Picture alpha;
    if (!read_one_pfm(alpha_path(path), alpha, error)) return false;
    // The merge below indexes both pictures by the same pixel number, so the sizes must agree and
    // the second file must be single-channel.
    if (alpha.channels != 1 || alpha.width != picture.width || alpha.height != picture.height) {
        error = alpha_path(path) + ": does not match " + path;
        return false;
    }
    std::vector<float> rgba(size_t(picture.width) * picture.height * 4);
    for (size_t i = 0; i < alpha.floats.size(); ++i) {
        std::memcpy(&rgba[4 * i], &picture.floats[3 * i], 3 * sizeof(float));
        rgba[4 * i + 3] = alpha.floats[i];
    }
    picture.floats = std::move(rgba);
    picture.channels = 4;
    return true;
}
