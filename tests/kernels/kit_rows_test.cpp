// The module's own layout table against the file-format kit's: the behaviour
// tests, the samples and the fuzz oracle know a layout only from its kit row,
// so a layout the module reads without one would be loaded and never checked.
#include <gtest/gtest.h>

#include "tests/kernels/module_kernels.h"

namespace {

TEST(KitRows, EveryLayoutTheModuleReadsHasOne) {
    for (int i = 0; i < PIXEL_LAYOUT_COUNT; ++i) {
        const PixelLayout layout = PixelLayout(i);
        bool found = false;
        for (const file_format::FileLayout& row : file_format::FILE_LAYOUTS) {
            const LayoutReader* reader = module_reader(row);
            found = found || (reader != nullptr && reader->layout == layout);
        }
        EXPECT_TRUE(found) << pixel_layout_info(layout).name
                           << ": the module reads it, but no FILE_LAYOUTS row in tools/file_format/file_layouts.h"
                              " has its signature";
    }
}

}  // namespace
