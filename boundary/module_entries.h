// The module's side of the boundary: the entry functions the module table
// names, defined by loader/ and saver/, and the commands they carry out.
#pragma once

#include "plugin/module_descriptor.h"

int32_t loader_entry(int32_t command, intptr_t host_arg, void* job);
int32_t saver_entry(int32_t command, intptr_t host_arg, void* job);

inline constexpr bool is_handled_command(int32_t command) { return command == CMD_RUN || command == CMD_RUN_TEXT; }
