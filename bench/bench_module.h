#pragma once

#include "tools/host/module_library.h"

// The module under measurement, loaded once: the one this build made, or the
// file named by QV_DDS_MODULE (to compare two builds in one way).
const ModuleLibrary& bench_module();
