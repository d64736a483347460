// The saver: the entry, and the row writer whose functions fill the sink it
// lends the host.
#pragma once

#include "plugin/module_descriptor.h"
