// DXGI format numbers and their names, as a DX10 extended header gives them
// (the word at file offset 128). The loader reads none of them; the names
// tell a user what such a file holds.
#pragma once

#include <cstdint>

namespace file_format {

// One row of the table below. Rows are constants built at compile time, and their names are string
// literals, so a pointer taken from a row stays valid for the whole run.
struct DxgiFormat {
    // The value as the file stores it, not a position in the table: the numbers have gaps, so the
    // row at index 116 holds 130, right after 115.
    uint32_t number;
    // Whoever needs the full constant name has to put the prefix back; 106 is held as 420_OPAQUE,
    // which starts with a digit and is no identifier without it.
    const char* name;  // without the DXGI_FORMAT_ prefix
};

// clang-format off
inline constexpr DxgiFormat DXGI_FORMATS[] = {
    {0, "UNKNOWN"}, {1, "R32G32B32A32_TYPELESS"}, {2, "R32G32B32A32_FLOAT"}, {3, "R32G32B32A32_UINT"},
    {4, "R32G32B32A32_SINT"}, {5, "R32G32B32_TYPELESS"}, {6, "R32G32B32_FLOAT"}, {7, "R32G32B32_UINT"},
    {8, "R32G32B32_SINT"}, {9, "R16G16B16A16_TYPELESS"}, {10, "R16G16B16A16_FLOAT"}, {11, "R16G16B16A16_UNORM"},
    {12, "R16G16B16A16_UINT"}, {13, "R16G16B16A16_SNORM"}, {14, "R16G16B16A16_SINT"}, {15, "R32G32_TYPELESS"},
    {16, "R32G32_FLOAT"}, {17, "R32G32_UINT"}, {18, "R32G32_SINT"}, {19, "R32G8X24_TYPELESS"},
    {20, "D32_FLOAT_S8X24_UINT"}, {21, "R32_FLOAT_X8X24_TYPELESS"}, {22, "X32_TYPELESS_G8X24_UINT"},
    {23, "R10G10B10A2_TYPELESS"}, {24, "R10G10B10A2_UNORM"}, {25, "R10G10B10A2_UINT"}, {26, "R11G11B10_FLOAT"},
    {27, "R8G8B8A8_TYPELESS"}, {28, "R8G8B8A8_UNORM"}, {29, "R8G8B8A8_UNORM_SRGB"}, {30, "R8G8B8A8_UINT"},
    {31, "R8G8B8A8_SNORM"}, {32, "R8G8B8A8_SINT"}, {33, "R16G16_TYPELESS"}, {34, "R16G16_FLOAT"},
    {35, "R16G16_UNORM"}, {36, "R16G16_UINT"}, {37, "R16G16_SNORM"}, {38, "R16G16_SINT"}, {39, "R32_TYPELESS"},
    {40, "D32_FLOAT"}, {41, "R32_FLOAT"}, {42, "R32_UINT"}, {43, "R32_SINT"}, {44, "R24G8_TYPELESS"},
    {45, "D24_UNORM_S8_UINT"}, {46, "R24_UNORM_X8_TYPELESS"}, {47, "X24_TYPELESS_G8_UINT"}, {48, "R8G8_TYPELESS"},
    {49, "R8G8_UNORM"}, {50, "R8G8_UINT"}, {51, "R8G8_SNORM"}, {52, "R8G8_SINT"}, {53, "R16_TYPELESS"},
    {54, "R16_FLOAT"}, {55, "D16_UNORM"}, {56, "R16_UNORM"}, {57, "R16_UINT"}, {58, "R16_SNORM"}, {59, "R16_SINT"},
    {60, "R8_TYPELESS"}, {61, "R8_UNORM"}, {62, "R8_UINT"}, {63, "R8_SNORM"}, {64, "R8_SINT"}, {65, "A8_UNORM"},
    {66, "R1_UNORM"}, {67, "R9G9B9E5_SHAREDEXP"}, {68, "R8G8_B8G8_UNORM"}, {69, "G8R8_G8B8_UNORM"},
    {70, "BC1_TYPELESS"}, {71, "BC1_UNORM"}, {72, "BC1_UNORM_SRGB"}, {73, "BC2_TYPELESS"}, {74, "BC2_UNORM"},
    {75, "BC2_UNORM_SRGB"}, {76, "BC3_TYPELESS"}, {77, "BC3_UNORM"}, {78, "BC3_UNORM_SRGB"}, {79, "BC4_TYPELESS"},
    {80, "BC4_UNORM"}, {81, "BC4_SNORM"}, {82, "BC5_TYPELESS"}, {83, "BC5_UNORM"}, {84, "BC5_SNORM"},
    {85, "B5G6R5_UNORM"}, {86, "B5G5R5A1_UNORM"}, {87, "B8G8R8A8_UNORM"}, {88, "B8G8R8X8_UNORM"},
    {89, "R10G10B10_XR_BIAS_A2_UNORM"}, {90, "B8G8R8A8_TYPELESS"}, {91, "B8G8R8A8_UNORM_SRGB"},
    {92, "B8G8R8X8_TYPELESS"}, {93, "B8G8R8X8_UNORM_SRGB"}, {94, "BC6H_TYPELESS"}, {95, "BC6H_UF16"},
    {96, "BC6H_SF16"}, {97, "BC7_TYPELESS"}, {98, "BC7_UNORM"}, {99, "BC7_UNORM_SRGB"}, {100, "AYUV"},
    {101, "Y410"}, {102, "Y416"}, {103, "NV12"}, {104, "P010"}, {105, "P016"}, {106, "420_OPAQUE"}, {107, "YUY2"},
    {108, "Y210"}, {109, "Y216"}, {110, "NV11"}, {111, "AI44"}, {112, "IA44"}, {113, "P8"}, {114, "A8P8"},
    {115, "B4G4R4A4_UNORM"}, {130, "P208"}, {131, "V208"}, {132, "V408"},
    {133, "ASTC_4X4_TYPELESS"}, {134, "ASTC_4X4_UNORM"}, {135, "ASTC_4X4_UNORM_SRGB"}, {137, "ASTC_5X4_TYPELESS"},
    {138, "ASTC_5X4_UNORM"}, {139, "ASTC_5X4_UNORM_SRGB"}, {141, "ASTC_5X5_TYPELESS"}, {142, "ASTC_5X5_UNORM"},
    {143, "ASTC_5X5_UNORM_SRGB"}, {145, "ASTC_6X5_TYPELESS"}, {146, "ASTC_6X5_UNORM"}, {147, "ASTC_6X5_UNORM_SRGB"},
    {149, "ASTC_6X6_TYPELESS"}, {150, "ASTC_6X6_UNORM"}, {151, "ASTC_6X6_UNORM_SRGB"}, {153, "ASTC_8X5_TYPELESS"},
    {154, "ASTC_8X5_UNORM"}, {155, "ASTC_8X5_UNORM_SRGB"}, {157, "ASTC_8X6_TYPELESS"}, {158, "ASTC_8X6_UNORM"},
    {159, "ASTC_8X6_UNORM_SRGB"}, {161, "ASTC_8X8_TYPELESS"}, {162, "ASTC_8X8_UNORM"}, {163, "ASTC_8X8_UNORM_SRGB"},
    {165, "ASTC_10X5_TYPELESS"}, {166, "ASTC_10X5_UNORM"}, {167, "ASTC_10X5_UNORM_SRGB"},
    {169, "ASTC_10X6_TYPELESS"}, {170, "ASTC_10X6_UNORM"}, {171, "ASTC_10X6_UNORM_SRGB"},
    {173, "ASTC_10X8_TYPELESS"}, {174, "ASTC_10X8_UNORM"}, {175, "ASTC_10X8_UNORM_SRGB"},
    {177, "ASTC_10X10_TYPELESS"}, {178, "ASTC_10X10_UNORM"}, {179, "ASTC_10X10_UNORM_SRGB"},
    {181, "ASTC_12X10_TYPELESS"}, {182, "ASTC_12X10_UNORM"}, {183, "ASTC_12X10_UNORM_SRGB"},
    {185, "ASTC_12X12_TYPELESS"}, {186, "ASTC_12X12_UNORM"}, {187, "ASTC_12X12_UNORM_SRGB"},
    {189, "SAMPLER_FEEDBACK_MIN_MIP_OPAQUE"}, {190, "SAMPLER_FEEDBACK_MIP_REGION_USED_OPAQUE"},
    {191, "A4B4G4R4_UNORM"},
};
// clang-format on

// The name of a format number, or null for a number the table does not hold.
constexpr const char* dxgi_format_name(uint32_t number) {
    // Compares numbers row by row instead of indexing, because of the gaps. Looking up 130 passes
    // the 116 rows for 0 to 115 and matches the next one; indexing with 130 would land on a later
    // ASTC row. The first match is also the sole one, since the check below rules out repeated
    // numbers.
    for (const DxgiFormat& format : DXGI_FORMATS)
        if (format.number == number) return format.name;
    // Reached for numbers in a gap, such as 116 or 136, and for those above the last row, such as
    // 192. The number comes from a file and can be any 32-bit value, so a caller must test for
    // null before using the result as text. Number 0 does not end here: it has a row of its own,
    // UNKNOWN.
    return nullptr;
}

// True when each number is greater than the one before it. Equal neighbours fail too, which
// matters because the lookup returns the first match and would never reach the second of two rows
// with one number.
constexpr bool dxgi_numbers_ascend() {
    // Starts at 1 because each row is compared with its predecessor. The bound is worked out from
    // the array's size, so added rows are checked without a count to update.
    for (size_t i = 1; i < sizeof DXGI_FORMATS / sizeof DXGI_FORMATS[0]; ++i)
        if (DXGI_FORMATS[i].number <= DXGI_FORMATS[i - 1].number) return false;
    // Rising neighbours are enough to prove the whole table sorted and free of duplicates. Gaps
    // pass: 115 followed by 130 is still a rise.
    return true;
}
// Stops the build when a row is inserted out of order or copied without changing its number: a
// second 98 after 98 fails the comparison. It does not look at the names, so a misspelt name or
// one beside the wrong number still compiles.
static_assert(dxgi_numbers_ascend());

}  // namespace file_format
