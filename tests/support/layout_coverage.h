// Per-layout test tables against the layout table: a table keyed by layout
// name must hold a case for every row of its shape, so a new row fails here
// until it has one.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "tools/file_format/file_layouts.h"

// What a table of cases named `names` lacks for `shape`, or names that are
// not rows of it (or repeat); empty when it covers the shape exactly.
inline std::string layout_coverage_gaps(file_format::LayoutShape shape, const std::vector<std::string>& names) {
    std::string gaps;
    for (const file_format::FileLayout& layout : file_format::FILE_LAYOUTS) {
        if (layout.shape != shape) continue;
        const auto cases = std::count(names.begin(), names.end(), layout.name);
        if (cases == 0) gaps.append(" no case for ").append(layout.name).append(";");
        if (cases > 1) gaps.append(" ").append(layout.name).append(" repeated;");
    }
    for (const std::string& name : names) {
        const file_format::FileLayout* layout = file_format::find_file_layout(name);
        if (layout == nullptr || layout->shape != shape || name != layout->name)
            gaps.append(" ").append(name).append(" is no layout of this shape;");
    }
    return gaps;
}
