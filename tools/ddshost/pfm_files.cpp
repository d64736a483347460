// PFM files: 32-bit floats, little-endian, rows from the bottom up.
#include "tools/ddshost/picture_files.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "tools/ddshost/stdio_file.h"
#include "tools/ddshost/system_names.h"

// Swaps just the last extension, so "out/sky.pfm" gives "out/sky.alpha.pfm". Writing and reading
// both take the name from here, which keeps the pair together.
std::string alpha_path(const std::string& pfm_path) {
    std::filesystem::path path = native_path(pfm_path);
    path.replace_extension(".alpha.pfm");
    return path_text(path);
}

namespace {

// `first` and `count` pick a run of neighbouring channels out of each interleaved pixel: 0 and 3
// take R, G, B of an RGBA picture, 3 and 1 take its alpha.
bool write_one_pfm(const std::string& path, const Picture& picture, uint32_t first, uint32_t count,
                   std::string& error) {
    File file = create_file(path, error);
    if (!file) return false;
    // A negative scale marks little-endian floats; rows go bottom to top.
    std::fprintf(file.get(), "%s\n%u %u\n-1.0\n", count == 1 ? "Pf" : "PF", picture.width, picture.height);
    std::vector<float> row(size_t(picture.width) * count);
    bool ok = true;
    // The test comes before the decrement, so y runs from height - 1 down to 0 without wrapping
    // inside the body, and a height of 0 writes no rows. A short write ends the loop.
    for (uint32_t y = picture.height; y-- > 0 && ok;) {
        for (uint32_t x = 0; x < picture.width; ++x)
            for (uint32_t c = 0; c < count; ++c)
                row[size_t(x) * count + c] =
                    picture.floats[(size_t(y) * picture.width + x) * picture.channels + first + c];
        ok = std::fwrite(row.data(), sizeof(float), row.size(), file.get()) == row.size();
    }
    return close_written(std::move(file), ok, path, error);
}

}  // namespace

bool write_pfm(const std::string& path, const Picture& picture, std::string& error) {
    // The alpha file is begun after the colour file has been written without error.
    if (picture.channels == 4)
        return write_one_pfm(path, picture, 0, 3, error) && write_one_pfm(alpha_path(path), picture, 3, 1, error);
    return write_one_pfm(path, picture, 0, picture.channels, error);
}

namespace {

bool read_one_pfm(const std::string& path, Picture& picture, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = open_failure("open", path);
        return false;
    }
    char kind[3] = {};
    unsigned width = 0, height = 0;
    double scale = 0;
    // fscanf stops right behind the digits of the scale; fgetc then takes the one whitespace byte
    // that ends the header, so that fread starts on the first float.
    if (std::fscanf(file.get(), "%2s %u %u %lf", kind, &width, &height, &scale) != 4 || std::fgetc(file.get()) == EOF ||
        (std::strcmp(kind, "Pf") != 0 && std::strcmp(kind, "PF") != 0)) {
        error = path + ": not a PFM file";
        return false;
    }
    picture = Picture{};
    picture.width = width;
    picture.height = height;
    picture.channels = kind[1] == 'F' ? 3 : 1;
    picture.depth = 32;
    picture.floats.resize(picture.sample_count());
    const size_t per_row = size_t(width) * picture.channels;
    for (uint32_t y = height; y-- > 0;) {
        float* row = picture.floats.data() + y * per_row;
        if (std::fread(row, sizeof(float), per_row, file.get()) != per_row) {
            error = path + ": pixel data ends early";
            return false;
        }
        if (scale > 0) {  // big-endian floats
            // The swap works on a uint32_t, because a half-swapped pattern handled as a float
            // could be a NaN whose bits change on the way.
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
    if (picture.channels != 3 || !std::filesystem::exists(native_path(alpha_path(path)), ignored)) return true;
    Picture alpha;
    // On a false return from here on, `picture` already holds the colours without their alpha.
    if (!read_one_pfm(alpha_path(path), alpha, error)) return false;
    // Equal sizes keep the merge below in bounds: it counts by alpha samples and reads three
    // floats of `picture` for each.
    if (alpha.channels != 1 || alpha.width != picture.width || alpha.height != picture.height) {
        error = alpha_path(path) + ": does not match " + path;
        return false;
    }
    std::vector<float> rgba(size_t(picture.width) * picture.height * 4);
    // Pixel 2, for example, takes floats 6 to 8 into 8 to 10 and alpha sample 2 into 11.
    for (size_t i = 0; i < alpha.floats.size(); ++i) {
        std::memcpy(&rgba[4 * i], &picture.floats[3 * i], 3 * sizeof(float));
        rgba[4 * i + 3] = alpha.floats[i];
    }
    picture.floats = std::move(rgba);
    picture.channels = 4;
    return true;
}
