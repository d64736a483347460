// The one way the programs around the module call into libpng, which
// reports errors by longjmp: the jump lands in a frame that owns nothing,
// so everything `body` touches must live in the caller. Only for the builds
// that have libpng.
#pragma once

#include <png.h>

#include <csetjmp>
#include <string>

// Handlers for png_create_read_struct and png_create_write_struct whose
// error pointer is a std::string: an error leaves libpng's reason there, in
// place of a line on stderr, and warnings are dropped.
inline void keep_png_error(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}
inline void drop_png_warning(png_structp, png_const_charp) {}

// False when libpng gave up inside `body`.
template <class Body>
bool run_guarded(png_structp png, Body&& body) {
    if (setjmp(png_jmpbuf(png))) return false;
    body();
    return true;
}
