// A PNG file checked on its chunks alone, before a decoder sees it: the
// signature, then each chunk's length and type, up to IEND. So a file that is
// no PNG, or one cut short, is said in the same words on every platform,
// whichever decoder reads it.
#pragma once

#include <string>

// What is wrong, in words ("cut short: ..."), or empty when the chunks are
// whole or the file cannot be measured (the decoder then says what it finds).
std::string png_structure_problem(const std::string& path);
