// File names as ddshost reads them: extensions, the loader's name rule, and
// where the module file is when no one names it.
#pragma once

#include <string>

// True when `path` ends in `extension` (".png"), ASCII letter case ignored.
bool has_extension(const std::string& path, const char* extension);

// The loader opens only names of at least 5 characters ending in ".dds".
bool loader_takes_name(const std::string& path);

// QV_DDS.p beside the program (the build folder, or an installation on
// Windows) or in ../lib (an installation on Linux); else the module this
// build made.
std::string default_module_path();
