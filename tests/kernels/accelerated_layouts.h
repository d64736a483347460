// The layouts the module has vector kernels for, each with the rule its
// pixels follow: one list for the kernel tests and the every-path load tests.
// Sizes and host kinds come from the file-format kit's layout table, and a
// kernel test checks that the list is exactly what the module's kernel
// tables accelerate, so a new kernel without a row here fails.
#pragma once

#include <cstdint>
#include <string_view>

#include "tests/kernels/dxt_rules.h"
#include "tests/kernels/row_rules.h"
#include "tools/file_format/file_layouts.h"

using file_format::FILE_LAYOUTS;
using file_format::FileLayout;
using file_format::find_file_layout;
// The kit's LayoutShape goes by its full name: the kernel tests also see the
// module's, which is the unqualified one.

struct AcceleratedRowLayout {
    const char* layout;  // its FILE_LAYOUTS name
    void (*rule)(const uint8_t* file_pixel, uint8_t* host_pixel);
};

struct AcceleratedBlockLayout {
    const char* layout;  // its FILE_LAYOUTS name
    dxt_rules::Pixels (*rule)(const uint8_t* block);
};

inline constexpr AcceleratedRowLayout ACCELERATED_ROW_LAYOUTS[] = {
    {"A8R8G8B8", row_rules::ref_a8r8g8b8},
    {"X8R8G8B8", row_rules::ref_x8r8g8b8},
    {"X8B8G8R8", row_rules::ref_x8b8g8r8},
    {"G16R16", row_rules::ref_g16r16},
    {"R8G8B8", row_rules::ref_r8g8b8},
    {"R5G6B5", row_rules::ref_r5g6b5},
    {"A1R5G5B5", row_rules::ref_a1r5g5b5},
    {"X1R5G5B5", row_rules::ref_x1r5g5b5},
    {"A4R4G4B4", row_rules::ref_a4r4g4b4},
    {"X4R4G4B4", row_rules::ref_x4r4g4b4},
    {"A8L8", row_rules::ref_a8l8},
    {"A8R3G3B2", row_rules::ref_a8r3g3b2},
    {"R3G3B2", row_rules::ref_r3g3b2},
    {"A4L4", row_rules::ref_a4l4},
    {"A16B16G16R16", row_rules::ref_a16b16g16r16},
    {"L16", row_rules::ref_l16},
    {"A16B16G16R16F", row_rules::ref_a16b16g16r16f},
    {"R16F", row_rules::ref_r16f},
    {"G16R16F", row_rules::ref_g16r16f},
    {"A2B10G10R10", row_rules::ref_a2b10g10r10},
    {"A2R10G10B10", row_rules::ref_a2r10g10b10},
};

inline constexpr AcceleratedBlockLayout ACCELERATED_BLOCK_LAYOUTS[] = {
    {"DXT1", dxt_rules::reference_dxt1}, {"DXT2", dxt_rules::reference_dxt3}, {"DXT3", dxt_rules::reference_dxt3},
    {"DXT4", dxt_rules::reference_dxt5}, {"DXT5", dxt_rules::reference_dxt5},
};

// Every name above is a row of the layout table, of the right shape.
static_assert(
    [] {
        const auto has = [](const char* name, file_format::LayoutShape shape) {
            for (const FileLayout& layout : FILE_LAYOUTS)
                if (std::string_view(name) == layout.name) return layout.shape == shape;
            return false;
        };
        for (const AcceleratedRowLayout& row : ACCELERATED_ROW_LAYOUTS)
            if (!has(row.layout, file_format::LayoutShape::rows)) return false;
        for (const AcceleratedBlockLayout& row : ACCELERATED_BLOCK_LAYOUTS)
            if (!has(row.layout, file_format::LayoutShape::blocks)) return false;
        return true;
    }(),
    "accelerated layouts are named as in FILE_LAYOUTS");

// The layout table's row of an accelerated layout (the check above makes it exist).
inline const FileLayout& accelerated_file_layout(const char* name) { return *find_file_layout(name); }
