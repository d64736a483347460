// Reading and writing pictures: PNG through libpng (8- and 16-bit grey, grey
// with alpha, RGB, RGBA and palettes) and PFM (32-bit floats, bit for bit).
#pragma once

#include <string>

#include "tools/ddshost/pictures.h"

// Keeps palette indices when `keep_palette`; otherwise expands them to colours.
bool read_png(const std::string& path, Picture& picture, bool keep_palette, std::string& error);
bool write_png(const std::string& path, const Picture& picture, std::string& error);

// PFM has no alpha: a four-channel picture goes into PATH (R, G, B) and
// alpha_path(PATH) (alpha), and is read back from both.
std::string alpha_path(const std::string& pfm_path);
bool read_pfm(const std::string& path, Picture& picture, std::string& error);
bool write_pfm(const std::string& path, const Picture& picture, std::string& error);
