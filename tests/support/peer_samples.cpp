/*
 * Turns a tab-separated manifest into sample records and decodes reference PNGs to 8-bit RGBA. The
 * manifest's first line fixes where each column sits, and every later line becomes one record
 * through those positions. PNG decoding depends on a build switch; without it the same function
 * exists but reports failure.
 */
#include "tests/support/peer_samples.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#if defined(QV_DDS_HAVE_PNG)
#include "tools/host/png_read.h"
#endif

namespace {

// An empty cell between two tabs is kept, so later cells hold their positions; a tab at the very
// end adds no cell.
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
        // One stray character voids the whole field: "640" builds 6, 64, 640, but "64x" gives 0,
        // not 64.
        if (c < '0' || c > '9') return 0;
        value = value * 10 + uint64_t(c - '0');
    }
    return value;
}

}  // namespace

std::vector<PeerSample> read_peer_manifest(const std::filesystem::path& dir) {
    // If the manifest cannot be opened, both reads fail and the result is an empty list, with no
    // error raised.
    std::ifstream in(dir / "MANIFEST.tsv");
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> names = tab_fields(line);
    const auto column = [&](const char* name) {
        // An absent name gives names.size(): with seven headings that is index 7, the extra cell
        // each row is resized to hold.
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
    PngPicture png;
    std::string error;
    const bool ok = read_png_file(file, PngSamples::rgba8, png, error);
    // Closed before the result is checked, so a failed decode does not leak the handle; image is
    // then left unchanged.
    std::fclose(file);
    if (!ok) return false;
    image.width = png.width;
    image.height = png.height;
    image.rgba = std::move(png.bytes);  // rows of width * 4 bytes, one after another
    return true;
}
#else
bool read_png(const std::filesystem::path&, RgbaImage&) { return false; }
#endif
