// Writes the seed corpora: for the loader, a small file of every layout the
// loader reads (sides that are not multiples of four, palettes of several
// lengths, one file cut short); for the saver, call sequences per kind (rows in
// order, backwards, with gaps, a palette, finish). Usage: seed_corpus LOAD_DIR SAVE_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/host/image_kinds.h"
#include "tools/file_format/file_layouts.h"

using namespace file_format;

namespace {

void append_pattern(Bytes& b, size_t count, uint8_t seed) {
    for (size_t i = 0; i < count; ++i) b.push_back(uint8_t(i * 37 + seed));
}

void write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void loader_seeds(const std::filesystem::path& dir) {
    for (const FileLayout& row : file_layouts()) {
        const bool dxt = row.shape == LayoutShape::blocks;
        const bool palette = row.shape == LayoutShape::palette;
        for (uint32_t length : palette ? std::vector<uint32_t>{0, 8, 1024} : std::vector<uint32_t>{0}) {
            Bytes file = header_bytes(row, 5, 3, length);
            for (uint32_t i = 0; i < length; ++i) file.push_back(i % 4 == 3 ? 255 : uint8_t(i * 7));
            const size_t data = dxt ? 2 * row.file_bytes : 5 * 3 * row.file_bytes;
            append_pattern(file, data, 11);
            file.back() = 0;  // host behaviour byte: plain load
            write(dir / (std::string(row.name) + "_" + std::to_string(length) + ".dds"), file);
        }
    }
    // A palette with alpha, and a file cut inside its second row.
    Bytes alpha = header_bytes(layout_named("P8"), 4, 2, 16);
    append_pattern(alpha, 16 + 8, 3);
    write(dir / "p8_alpha.dds", alpha);
    Bytes cut = header_bytes(layout_named("A8R8G8B8"), 3, 3, 0);
    append_pattern(cut, 3 * 4 + 5, 1);
    write(dir / "a8r8g8b8_cut.dds", cut);
}

// Saver scripts; see save_target.cpp for the encoding.
struct Script {
    Bytes b;
    Script(int32_t kind, uint8_t w, uint8_t h) : b{uint8_t(kind), 0, 0, w, h} {}
    Script& row(uint8_t r, size_t host_bytes) {
        b.push_back(2);
        b.push_back(r);
        append_pattern(b, host_bytes, r);
        return *this;
    }
    Script& palette(uint8_t index) {
        b.insert(b.end(), {10, 0, index, uint8_t(index * 3), uint8_t(index * 5), 9, 0});
        return *this;
    }
    Script& finish(uint8_t value) {
        b.insert(b.end(), {12, value});
        return *this;
    }
};

void saver_seeds(const std::filesystem::path& dir) {
    for (int32_t kind = 0; kind < IMAGE_KIND_COUNT; ++kind) {
        const size_t row = 3 * size_t(kind_bytes_per_pixel[kind]);
        const std::string name = "kind" + std::to_string(kind);
        write(dir / (name + "_in_order"), Script(kind, 3, 3).row(0, row).row(1, row).row(2, row).finish(0).b);
        write(dir / (name + "_backwards"), Script(kind, 3, 3).row(2, row).row(1, row).row(0, row).b);
        write(dir / (name + "_gaps"), Script(kind, 3, 2).row(2, row).row(5, row).row(0, row).row(1, row).b);
        write(dir / (name + "_palette"), Script(kind, 3, 1).palette(0).palette(7).row(0, row).palette(9).b);
        write(dir / (name + "_failed"), Script(kind, 3, 2).row(0, row).finish(200).row(1, row).b);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LOAD_DIR SAVE_DIR\n", argv[0]);
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    std::filesystem::create_directories(argv[2]);
    loader_seeds(argv[1]);
    saver_seeds(argv[2]);
    return 0;
}
