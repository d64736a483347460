#include "tools/ddshost/commands.h"

int run_formats(const ModuleLibrary&, const CommandOptions&) { return 0; }
