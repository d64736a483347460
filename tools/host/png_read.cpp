/*
 * Decodes a PNG from an open file into one contiguous pixel buffer. The header is read first,
 * because the choice of transforms depends on the file's colour type. The picture's layout is then
 * taken from libpng after those transforms are applied, and the buffer is sized from it. A libpng
 * error at any step ends the read with false, and the picture may then be partly filled.
 */
#include "tools/host/png_read.h"

#include <png.h>

#include "tools/host/libpng_guard.h"

namespace {

void set_transforms(png_structp png, png_infop info, PngSamples samples, PngPicture& picture) {
    if (samples == PngSamples::own_or_indices && png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
        png_colorp colours = nullptr;
        int colour_count = 0;
        png_get_PLTE(png, info, &colours, &colour_count);
        png_bytep alphas = nullptr;
        int alpha_count = 0;
        png_get_tRNS(png, info, &alphas, &alpha_count, nullptr);
        // tRNS may be shorter than the palette: with 4 colours and 2 alphas, entries 2 and 3 get
        // 255.
        for (int i = 0; i < colour_count; ++i)
            picture.palette.push_back(
                {colours[i].red, colours[i].green, colours[i].blue, uint8_t(i < alpha_count ? alphas[i] : 255)});
        png_set_packing(png);  // 1, 2 and 4-bit indices to bytes
        return;
    }
    png_set_expand(png);  // palettes to RGB, small greys to 8 bits, tRNS to alpha
    if (samples != PngSamples::rgba8) return;
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Adds an opaque fourth byte only to pixels that still have no alpha after the expansion
    // above.
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
}

}  // namespace

bool read_png_file(std::FILE* file, PngSamples samples, PngPicture& picture, std::string& error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, keep_png_error, drop_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    // Everything with a destructor lives out here: the jump skips the body's frame.
    std::vector<png_bytep> rows;
    const bool ok = run_guarded(png, [&] {
        png_init_io(png, file);
        png_read_info(png, info);
        set_transforms(png, info, samples, picture);
        png_set_interlace_handling(png);
        // From here the getters describe the transformed rows: a 10-pixel-wide palette file read
        // as rgba8 reports 4 channels and 40 bytes per row.
        png_read_update_info(png, info);
        picture.width = png_get_image_width(png, info);
        picture.height = png_get_image_height(png, info);
        picture.channels = png_get_channels(png, info);
        picture.depth = png_get_bit_depth(png, info) == 16 ? 16 : 8;
        // Interlaced images need every pass over every row, so read them whole.
        picture.row_bytes = png_get_rowbytes(png, info);
        picture.bytes.resize(picture.row_bytes * picture.height);
        rows.resize(picture.height);
        // The pointers stay valid because bytes has its final size by now.
        for (uint32_t y = 0; y < picture.height; ++y) rows[y] = picture.bytes.data() + y * picture.row_bytes;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
    });
    // Reached after success and after a jump alike, so libpng's structures are freed either way.
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}
