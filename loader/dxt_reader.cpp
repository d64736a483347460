#include "loader/loader.h"

// Not read yet: refuse rather than pretend.
bool read_dxt_image(LoadContext& load, const PixelLayoutInfo&) {
    load.job.status = STATUS_UNSUPPORTED;
    return false;
}
