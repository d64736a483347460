// The module's side of an accelerated layout: the row of its own layout
// table that its own matcher picks for the layout's header signature, and
// so the kernel slot that row names.
#pragma once

#include "dds/pixel_layout.h"
#include "loader/kernel_tables.h"
#include "loader/layout_table.h"
#include "tools/file_format/file_layouts.h"

// Null when the module's matcher takes the signature for no layout.
inline const LayoutReader* module_reader(const file_format::FileLayout& layout) {
    DdsPixelFormat pf{};
    pf.dwSize = 32;
    pf.dwFlags = layout.pixel_flags;
    pf.dwFourCC = layout.fourcc;
    pf.dwRGBBitCount = layout.bits;
    pf.dwRBitMask = layout.masks[0];
    pf.dwGBitMask = layout.masks[1];
    pf.dwBBitMask = layout.masks[2];
    pf.dwABitMask = layout.masks[3];
    const PixelLayoutInfo* found = find_pixel_layout(pf);
    return found != nullptr ? &layout_reader(found->layout) : nullptr;
}

// Whether some level above scalar runs a kernel of its own for the slot.
template <typename Kernel>
bool accelerated_anywhere(KernelSlot<Kernel> slot) {
    for (int level = 1; level < SIMD_LEVEL_COUNT; ++level)
        if (kernel_for(SimdLevel(level), slot) != kernel_for(SimdLevel::scalar, slot)) return true;
    return false;
}
