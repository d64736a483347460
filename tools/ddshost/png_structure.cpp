/*
 * Walks a PNG file from chunk to chunk by seeking, reading the signature and then eight bytes of
 * each chunk, and words the first problem found. Chunk contents and CRCs are not examined.
 */
#include "tools/ddshost/png_structure.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/ddshost/stdio_file.h"
#include "tools/ddshost/system_names.h"

namespace {

constexpr unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint64_t CHUNK_FRAME_BYTES = 12;  // length, type, CRC
constexpr uint32_t MAX_CHUNK_LENGTH = 0x7fffffff;

// Each byte is widened before the shift, since a plain byte would be promoted to a signed int. The
// bytes 0, 0, 1, 2 give 258.
uint32_t big_endian(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool is_chunk_type(const unsigned char* p) {
    for (int i = 0; i < 4; ++i)
        if (!((p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= 'a' && p[i] <= 'z'))) return false;
    return true;
}

}  // namespace

std::string png_structure_problem(const std::string& path) {
    std::error_code fs_error;
    if (!std::filesystem::is_regular_file(native_path(path), fs_error)) return "";
    const uint64_t size = std::filesystem::file_size(native_path(path), fs_error);
    File file(std::fopen(path.c_str(), "rb"));
    if (fs_error || !file) return "";
    unsigned char signature[sizeof PNG_SIGNATURE];
    // Tested before the signature, whose message would otherwise hide that the file is empty.
    if (size == 0) return "an empty file, not a PNG";
    if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
        std::memcmp(signature, PNG_SIGNATURE, sizeof signature) != 0)
        return "not a PNG file: it does not begin with the 8 bytes of the PNG signature";
    // `at` is the offset of the current chunk. A first chunk of length 13 moves it from 8 to 8 +
    // 12 + 13 = 33.
    for (uint64_t at = sizeof PNG_SIGNATURE;;) {
        const std::string ends = "cut short: the file ends after " + std::to_string(size) + " bytes, ";
        if (at >= size) return ends + "before its IEND chunk";
        unsigned char head[8];
        if (at + sizeof head > size || std::fseek(file.get(), long(at), SEEK_SET) != 0 ||
            std::fread(head, 1, sizeof head, file.get()) != sizeof head)
            return ends + "inside the chunk at byte " + std::to_string(at);
        const uint32_t length = big_endian(head);
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        if (length > MAX_CHUNK_LENGTH || !is_chunk_type(head + 4))
            return "damaged: the chunk at byte " + std::to_string(at) + " has no valid length and type";
        // The sum is 64-bit, so a large length cannot wrap around. A chunk that ends exactly at
        // the end of the file is whole.
        if (at + CHUNK_FRAME_BYTES + length > size) return ends + "inside its " + type + " chunk";
        // The walk stops here, so bytes after IEND are not reported.
        if (type == "IEND") return "";
        at += CHUNK_FRAME_BYTES + length;
    }
}
