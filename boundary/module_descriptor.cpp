#include "boundary/module_entries.h"

#include "boundary/export.h"

namespace {

intptr_t module_init() { return 1; }

void module_fini() {}

constinit const ModuleEntry module_table[] = {
    {MODULE_KIND_LOADER, MODULE_NAME_LOADER, loader_entry, 0},
    {MODULE_KIND_SAVER, MODULE_NAME_SAVER, saver_entry, 0},
    {nullptr, nullptr, nullptr, 0},
};

}  // namespace

// Fixed at build time and never touched by our code; it sits in writable data
// because the host expects it there (the system loader rebases its pointers).
extern "C" {
QV_DDS_EXPORT constinit ModuleDescriptor _mod_descrip = {
    MODULE_MAGIC, MODULE_WORD1, MODULE_WORD2, MODULE_WORD3, module_init, module_fini, module_table,
};
}
