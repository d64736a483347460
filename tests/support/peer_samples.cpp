#include "tests/support/peer_samples.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#if defined(QV_DDS_HAVE_PNG)
#include "tools/host/libpng_guard.h"
#endif

namespace {

std::vector<std::string> tab_fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    return fields;
}

// A decimal number, or 0 for a field that holds none.
uint64_t number_in(const std::string& field) {
    uint64_t value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + uint64_t(c - '0');
    }
    return value;
}

}  // namespace

std::vector<PeerSample> read_peer_manifest(const std::filesystem::path& dir) {
    std::ifstream in(dir / "MANIFEST.tsv");
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> names = tab_fields(line);
    const auto column = [&](const char* name) {
        return size_t(std::find(names.begin(), names.end(), name) - names.begin());
    };
    const size_t path = column("path"), layout = column("layout"), reference = column("reference"),
                 notes = column("notes"), width = column("width"), height = column("height"),
                 size = column("file_size");
    std::vector<PeerSample> samples;
    while (std::getline(in, line)) {
        std::vector<std::string> cells = tab_fields(line);
        cells.resize(names.size() + 1);  // a missing column reads as empty
        PeerSample s{cells[path], cells[layout], cells[reference], cells[notes]};
        s.width = uint32_t(number_in(cells[width]));
        s.height = uint32_t(number_in(cells[height]));
        s.file_size = number_in(cells[size]);
        samples.push_back(std::move(s));
    }
    return samples;
}

#if defined(QV_DDS_HAVE_PNG)
bool read_png(const std::filesystem::path& path, RgbaImage& image) {
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::fclose(file);
        return false;
    }
    std::vector<png_bytep> rows;
    const bool ok = run_guarded(png, [&] {
        png_init_io(png, file);
        png_read_info(png, info);
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        image.width = png_get_image_width(png, info);
        image.height = png_get_image_height(png, info);
        image.rgba.assign(size_t(image.width) * image.height * 4, 0);
        rows.resize(image.height);
        for (uint32_t y = 0; y < image.height; ++y) rows[y] = image.rgba.data() + size_t(y) * image.width * 4;
        png_read_image(png, rows.data());
    });
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}
#else
bool read_png(const std::filesystem::path&, RgbaImage&) { return false; }
#endif
