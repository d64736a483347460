// The tests' list of accelerated layouts against the module's kernel tables:
// every layout that some level above scalar runs a kernel of its own for is
// listed, as a row or a block layout, and every listed layout has one.
#include "tests/kernels/accelerated_layouts.h"

#include <gtest/gtest.h>

#include "tests/kernels/module_kernels.h"

namespace {

// A row layout may have no kernel at all, so the null test must come before the lookup; block
// layouts are judged by their decoder.
bool module_accelerates(const LayoutReader& reader) {
    if (reader.shape == LayoutShape::blocks) return accelerated_anywhere(reader.blocks.decoder);
    return reader.kernel != nullptr && accelerated_anywhere(reader.kernel);
}

// A template because the row and block lists have different element types. Names are resolved to
// the module's reader and compared by its layout value, so the two sides need not spell a name
// alike. A name the module cannot read counts as no match here; EveryListedLayoutIsTheModulesOwn
// reports it.
template <typename Listed>
bool lists(const Listed& listed, PixelLayout layout) {
    for (const auto& row : listed) {
        const LayoutReader* reader = module_reader(accelerated_file_layout(row.layout));
        if (reader != nullptr && reader->layout == layout) return true;
    }
    return false;
}

TEST(AcceleratedLayouts, EveryListedLayoutIsTheModulesOwn) {
    for (const auto& row : ACCELERATED_ROW_LAYOUTS) {
        const LayoutReader* reader = module_reader(accelerated_file_layout(row.layout));
        // This must be an ASSERT, since the next line dereferences the reader.
        ASSERT_NE(reader, nullptr) << row.layout << ": the module reads no such layout";
        EXPECT_EQ(reader->shape, LayoutShape::rows) << row.layout;
    }
    for (const auto& row : ACCELERATED_BLOCK_LAYOUTS) {
        const LayoutReader* reader = module_reader(accelerated_file_layout(row.layout));
        ASSERT_NE(reader, nullptr) << row.layout << ": the module reads no such layout";
        EXPECT_EQ(reader->shape, LayoutShape::blocks) << row.layout;
    }
}

// Walks the module's layouts rather than the lists, so a mismatch shows up in either direction: a
// listed layout without a vector kernel, or a vector kernel without a listing.
TEST(AcceleratedLayouts, AreWhatTheKernelTablesAccelerate) {
    for (int i = 0; i < PIXEL_LAYOUT_COUNT; ++i) {
        const PixelLayout layout = PixelLayout(i);
        const LayoutReader& reader = layout_reader(layout);
        // Only the list matching the reader's shape is searched, so a block layout entered among
        // the rows counts as unlisted.
        const bool listed = reader.shape == LayoutShape::blocks ? lists(ACCELERATED_BLOCK_LAYOUTS, layout)
                                                                : lists(ACCELERATED_ROW_LAYOUTS, layout);
        EXPECT_EQ(listed, module_accelerates(reader))
            << pixel_layout_info(layout).name
            << (listed ? " is listed as accelerated, but no level above scalar has a kernel of its own for it"
                       : " has a vector kernel, but tests/kernels/accelerated_layouts.h does not list it");
    }
}

}  // namespace
