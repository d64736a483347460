/*
 * Passes the build's QV_DDS_MODULE_PATH to module_under_test and returns the resulting library.
 */
#include "bench/bench_module.h"

const ModuleLibrary& bench_module() { return module_under_test(QV_DDS_MODULE_PATH); }
