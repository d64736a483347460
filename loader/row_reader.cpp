#include "loader/loader.h"
#include "loader/row_loop.h"

namespace {

// The host row starts this far past the aligned end of the file row. Exactly
// a multiple of 4 KiB apart (as 4096 RGBA pixels would be), the converter's
// loads and stores alias in the processor's memory disambiguation, which
// made conversion measurably two to three times slower.
constexpr uint32_t HOST_ROW_GAP = 2048 + 64;

}  // namespace

bool read_uncompressed_image(LoadContext& load, const LayoutReader& layout) {
    const RowConverter convert = layout.convert;
    // Pass-through and in-place readers hand the file row itself to the host.
    const RowOutput output{layout.kind, !layout.in_place, layout.in_place ? 0 : HOST_ROW_GAP, true};
    return read_row_by_row(
        load, layout.file_bytes, output,
        [convert](const uint8_t* file_row, uint8_t* host_row, uint32_t width) {
            if (convert) convert(file_row, host_row, width);
        },
        [](SinkSession&) {});
}
