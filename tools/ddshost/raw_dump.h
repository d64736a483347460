// What the host received from one load, as one file that two builds of the
// module can be compared by, byte for byte: a few text lines (status, kind,
// size, rows delivered, sink-contract violation) and then the palette for
// indexed images and the pixel rows exactly as they arrived.
#pragma once

#include <string>

#include "tools/host/host_jobs.h"

bool write_raw_dump(const std::string& path, const LoadRecord& record, std::string& error);
