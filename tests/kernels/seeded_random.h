// The seeded generator lives with the host-side kit; this name stays for the
// kernel tests.
#pragma once

#include "tools/file_format/seeded_random.h"
