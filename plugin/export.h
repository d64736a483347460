#pragma once

// The single exported symbol. On Windows the .def file names it (with its
// ordinal); elsewhere default visibility over -fvisibility=hidden does.
#if defined(_WIN32)
#define QV_DDS_EXPORT
#else
#define QV_DDS_EXPORT __attribute__((visibility("default")))
#endif
