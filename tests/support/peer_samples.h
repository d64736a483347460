// Other projects' sample files, read in place: the rows of their
// MANIFEST.tsv, and the PNG files some of them ship as reference decodings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct PeerSample {
    std::string path, layout, reference, notes;  // paths relative to the samples folder
    uint32_t width = 0, height = 0;
    uint64_t file_size = 0;
};

// Every row of dir/MANIFEST.tsv; columns are found by their names.
std::vector<PeerSample> read_peer_manifest(const std::filesystem::path& dir);

struct RgbaImage {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;  // 8-bit R, G, B, A per pixel, row after row
};

// A PNG file's samples as 8-bit R, G, B, A, with no gamma or colour
// transform; false when the file does not read. Only where libpng is at hand
// (QV_DDS_HAVE_PNG).
bool read_png(const std::filesystem::path& path, RgbaImage& image);
