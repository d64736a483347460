#pragma once

// What the module exports: _mod_descrip, and in the test variants their
// controls. On Windows the .def file names each (with its ordinal);
// elsewhere default visibility over -fvisibility=hidden does.
#if defined(_WIN32)
#define QV_DDS_EXPORT
#else
#define QV_DDS_EXPORT __attribute__((visibility("default")))
#endif
