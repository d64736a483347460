#include "loader/loader.h"

// Not read yet: refuse rather than pretend.
bool read_p8_image(LoadContext& load, const PixelLayoutInfo&) {
    load.job.status = STATUS_UNSUPPORTED;
    return false;
}

bool read_a8p8_image(LoadContext& load, const PixelLayoutInfo&) {
    load.job.status = STATUS_UNSUPPORTED;
    return false;
}
