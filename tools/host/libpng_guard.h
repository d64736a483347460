// The one way the programs around the module call into libpng, which
// reports errors by longjmp: the jump lands in a frame that owns nothing,
// so everything `body` touches must live in the caller. Only for the builds
// that have libpng.
#pragma once

#include <png.h>

#include <csetjmp>

// False when libpng gave up inside `body`.
template <class Body>
bool run_guarded(png_structp png, Body&& body) {
    if (setjmp(png_jmpbuf(png))) return false;
    body();
    return true;
}
