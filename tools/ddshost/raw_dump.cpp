#include "tools/ddshost/raw_dump.h"

#include <cstdio>
#include <utility>

#include "tools/ddshost/host_names.h"
#include "tools/ddshost/stdio_file.h"

bool write_raw_dump(const std::string& path, const LoadRecord& record, std::string& error) {
    File file = create_file(path, error);
    if (!file) return false;
    const bool indexed = record.kind == KIND_INDEXED8;
    // Row order and attributes are the sink contract's business; the bytes
    // and the outcome are what a picture is made of.
    std::fprintf(file.get(), "status %s\nkind %s\nsize %ux%u\nrows %zu\nviolation %s\npalette %d\n\n",
                 status_name(record.status).c_str(), kind_name(record.kind).c_str(), record.width, record.height,
                 record.rows.size(), record.violation.empty() ? "none" : record.violation.c_str(), indexed ? 1024 : 0);
    bool ok = true;
    if (indexed)
        for (const auto& entry : record.palette) ok = ok && std::fwrite(entry.data(), 1, 4, file.get()) == 4;
    // A load that failed before its rows leaves no pixels, and fwrite takes no null pointer, even for no bytes.
    if (!record.pixels.empty())
        ok = ok && std::fwrite(record.pixels.data(), 1, record.pixels.size(), file.get()) == record.pixels.size();
    return close_written(std::move(file), ok, path, error);
}
