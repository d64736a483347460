// File names as ddshost reads them: extensions, the loader's name rule, paths
// put together in the user's own style, and where the module file is when no
// one names it.
#pragma once

#include <string>
#include <vector>

// True when `path` ends in `extension` (".png"), ASCII letter case ignored.
bool has_extension(const std::string& path, const char* extension);

// The loader opens only names of at least 5 characters ending in ".dds".
bool loader_takes_name(const std::string& path);

// `folder` and `name` joined with the separator the folder already uses (on
// Windows "\" when it uses none), so printed paths do not mix "/" and "\".
std::string join_path(const std::string& folder, const std::string& name);

// The last part of `path` without its extension: "a b" for "dir/a b.dds".
std::string file_stem(const std::string& path);

// On Windows: * or ? in the last part of the name.
bool is_pattern(const std::string& path);

// QV_DDS.p beside the program (the build folder, or an installation on
// Windows) or in ../lib (an installation on Linux); else the module this
// build made.
std::string default_module_path();
