// Reading and writing pictures: PNG (8- and 16-bit grey, grey with alpha, RGB,
// RGBA and palettes) through libpng on Linux and the system's imaging
// component on Windows, and PFM (32-bit floats, bit for bit) on both.
#pragma once

#include <string>

#include "tools/ddshost/pictures.h"

// Fast compression is the default: a 4096 x 4096 picture of noise is written
// in about two seconds. Small spends many times longer for smaller files.
enum class PngEffort { fast, small };

// Keeps palette indices when `keep_palette`; otherwise expands them to colours.
bool read_png(const std::string& path, Picture& picture, bool keep_palette, std::string& error);
bool write_png(const std::string& path, const Picture& picture, PngEffort effort, std::string& error);

// PFM has no alpha: a four-channel picture goes into PATH (R, G, B) and
// alpha_path(PATH) (alpha), and is read back from both.
std::string alpha_path(const std::string& pfm_path);
bool read_pfm(const std::string& path, Picture& picture, std::string& error);
bool write_pfm(const std::string& path, const Picture& picture, std::string& error);
