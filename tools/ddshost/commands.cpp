#include "tools/ddshost/commands.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <random>
#include <set>

#include "tools/ddshost/file_names.h"
#include "tools/ddshost/gallery_page.h"
#include "tools/ddshost/host_names.h"
#include "tools/ddshost/picture_files.h"
#include "tools/ddshost/pictures.h"
#include "tools/ddshost/raw_dump.h"
#include "tools/ddshost/stdio_file.h"
#include "tools/host/host_jobs.h"

namespace fs = std::filesystem;

namespace {

// Rows are kept only when the header's image fits comfortably in memory; a
// hostile header may claim gigabytes.
constexpr uint64_t MAX_KEPT_IMAGE_BYTES = uint64_t(1) << 30;

struct LoadedFile {
    std::string path;
    HeaderInfo header;
    LoadRecord record;
    double milliseconds = 0;

    bool ok() const { return record.status == STATUS_OK && record.violation.empty(); }
    bool has_size() const { return record.count(HostCall::set_size) > 0; }
    uint32_t width() const { return has_size() ? record.width : header.header.dwWidth; }
    uint32_t height() const { return has_size() ? record.height : header.header.dwHeight; }
    std::string size_text() const {
        if (!has_size() && !header.complete) return "-";
        return std::to_string(width()) + "x" + std::to_string(height());
    }
    // Why it failed, when the status alone does not say; empty otherwise.
    std::string reason() const {
        if (!record.violation.empty()) return "the loader broke the sink contract: " + record.violation;
        if (record.status == STATUS_UNSUPPORTED && !loader_takes_name(path))
            return "(the loader opens only names ending in \".dds\")";
        const bool palette = header.layout != nullptr && header.layout->required_flags == DDPF_PALETTEINDEXED8;
        if (header.layout == nullptr) return header.layout_text;
        if (record.status == STATUS_READ_ERROR && has_size())
            return "(pixel data ends after " + std::to_string(record.rows.size()) + " of " +
                   std::to_string(record.height) + " rows)";
        if (record.status == STATUS_FAILED && palette && header.header.dwPitchOrLinearSize > 1024)
            return "(palette length " + std::to_string(header.header.dwPitchOrLinearSize) + ", over 1024 bytes)";
        return "";
    }
    // One line: what failed, by status name, and why when we can tell.
    std::string failure() const {
        const std::string why = reason();
        return why.empty() ? status_name(record.status) : status_name(record.status) + " " + why;
    }
};

LoadedFile load_file(const ModuleLibrary& module, const std::string& path) {
    LoadedFile file;
    file.path = path;
    file.header = read_header_info(path);
    LoadOptions options;
    options.status_before = STATUS_OK;
    const uint64_t largest = uint64_t(file.header.header.dwWidth) * file.header.header.dwHeight * 16;
    options.keep_pixels = largest <= MAX_KEPT_IMAGE_BYTES;
    const auto start = std::chrono::steady_clock::now();
    file.record = load_with(module, path, options);
    file.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return file;
}

std::string describe(const LoadedFile& file) {
    char time[32];
    std::snprintf(time, sizeof time, "%.2f ms", file.milliseconds);
    return file.path + "\t" + file.header.layout_text + "\t" + file.size_text() + "\t" + kind_name(file.record.kind) +
           "\t" + status_name(file.record.status) + "\t" + time;
}

// "[12/430] name" on one line of a terminal, redrawn per file.
class Progress {
public:
    explicit Progress(size_t total) : total_(total), shown_(total > 1 && isatty(STDERR_FILENO)) {}
    ~Progress() { clear(); }
    void step(size_t index, const std::string& path) {
        if (!shown_) return;
        std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", index + 1, total_, path.c_str());
        std::fflush(stderr);
    }
    void clear() {
        if (shown_) std::fprintf(stderr, "\r\033[K");
    }
    void error(const std::string& path, const std::string& what) {
        clear();
        std::fprintf(stderr, "ddshost: %s: %s\n", path.c_str(), what.c_str());
    }
    void summary(size_t failed) {
        clear();
        if (total_ > 1)
            std::fprintf(stderr, "ddshost: %zu files, %zu done, %zu failed\n", total_, total_ - failed, failed);
    }

private:
    size_t total_;
    bool shown_;
};

// Files of the same name from different folders get -2, -3, ... Names that
// differ only in letter case are the same name on Windows.
std::string unique_name(std::set<std::string>& taken, const std::string& stem, const char* extension) {
    const auto key = [](std::string name) {
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        return name;
    };
    std::string name = stem + extension;
    for (int n = 2; taken.count(key(name)); ++n) name = stem + "-" + std::to_string(n) + extension;
    taken.insert(key(name));
    return name;
}

bool is_float_kind(int32_t kind) { return kind == KIND_MONO_F32 || kind == KIND_RGB_F32 || kind == KIND_RGBA_F32; }

// A name that needs no escaping in a file system or a URL.
std::string plain_name(const std::string& stem) {
    std::string name;
    for (char c : stem) {
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
        name += plain ? c : '_';
    }
    return name.empty() ? "image" : name;
}

bool write_picture(const std::string& path, const Picture& picture, PngEffort effort, std::string& error) {
    return picture.depth == 32 ? write_pfm(path, picture, error) : write_png(path, picture, effort, error);
}

// After the saver failed with nothing written: false, with the system's reason
// appended to `why`, when the name cannot be created at all.
bool can_create(const std::string& path, std::string& why) {
    std::error_code ignored;
    const bool existed = fs::exists(path, ignored);
    File probe(std::fopen(path.c_str(), "ab"));
    if (!probe) {
        why += " (" + open_failure("create", path) + ")";
        return false;
    }
    probe.reset();
    if (!existed) fs::remove(path, ignored);
    return true;
}

// A note the user should see beside the file's line, on the error stream.
void note(const std::string& path, const std::string& text) {
    if (!text.empty()) std::fprintf(stderr, "ddshost: %s: note: %s\n", path.c_str(), text.c_str());
}

}  // namespace

int run_info(const ModuleLibrary& module, const CommandOptions& options) {
    Progress progress(options.files.size());
    size_t failed = 0;
    for (size_t i = 0; i < options.files.size(); ++i) {
        progress.step(i, options.files[i]);
        const LoadedFile file = load_file(module, options.files[i]);
        progress.clear();
        std::printf("%s\n", describe(file).c_str());
        std::fflush(stdout);
        note(file.path, palette_note(file.header));
        if (!file.ok()) {
            ++failed;
            progress.error(file.path, file.failure());
        }
    }
    progress.summary(failed);
    return failed ? 1 : 0;
}

int run_load(const ModuleLibrary& module, const CommandOptions& options) {
    if (!options.directory.empty()) {
        std::error_code fs_error;
        fs::create_directories(options.directory, fs_error);
        if (fs_error) {
            std::fprintf(stderr, "ddshost: cannot create %s: %s\n", options.directory.c_str(),
                         fs_error.message().c_str());
            return 2;
        }
    }
    Progress progress(options.files.size());
    std::set<std::string> taken;
    size_t failed = 0;
    for (size_t i = 0; i < options.files.size(); ++i) {
        progress.step(i, options.files[i]);
        const LoadedFile file = load_file(module, options.files[i]);
        note(file.path, palette_note(file.header));
        const std::string stem = plain_name(fs::path(file.path).stem().string());
        if (options.raw) {
            // Every file gets its dump, failed ones too: the outcome is part of what is compared.
            std::string error;
            const std::string target = (fs::path(options.directory) / unique_name(taken, stem, ".raw")).string();
            if (!write_raw_dump(target, file.record, error) || !file.ok()) {
                ++failed;
                progress.error(file.path, error.empty() ? file.failure() : error);
            }
            continue;
        }
        if (!file.ok()) {
            ++failed;
            progress.error(file.path, file.failure());
            continue;
        }
        const bool floats =
            is_float_kind(file.record.kind) && (options.keep_floats || has_extension(options.output, ".pfm"));
        const char* extension = floats ? ".pfm" : ".png";
        std::string target = options.output;
        if (target.empty()) {
            target = (fs::path(options.directory) / unique_name(taken, stem, extension)).string();
        } else if (!has_extension(target, extension)) {
            ++failed;
            progress.error(file.path, "gives " + kind_name(file.record.kind) + ", written as " +
                                          (floats ? "PFM" : "PNG") + ": name the output *" + extension);
            continue;
        }
        std::string error;
        if (file.width() == 0 || file.height() == 0) error = "the image is empty; nothing to write";
        else if (file.record.pixels.empty()) error = "the image is too large to keep";
        else write_picture(target, picture_from_load(file.record, floats), options.png, error);
        if (!error.empty()) {
            ++failed;
            progress.error(file.path, error);
            continue;
        }
        progress.clear();
        std::printf("%s\t%s\n", describe(file).c_str(), target.c_str());
        std::fflush(stdout);
    }
    progress.summary(failed);
    return failed ? 1 : 0;
}

int run_save(const ModuleLibrary& module, const CommandOptions& options) {
    const std::string& source = options.files.front();
    Picture picture;
    std::string error;
    const bool read = has_extension(source, ".pfm") ? read_pfm(source, picture, error)
                                                   : read_png(source, picture, options.kind == KIND_INDEXED8, error);
    if (!read) {
        std::fprintf(stderr, "ddshost: %s\n", error.c_str());
        return 1;
    }
    const HostImage image = host_image_from_picture(picture, options.kind);
    for (const std::string& lost : image.notes) note(source, lost);
    // The saver writes any name; the loader opens only ".dds" ones.
    if (!loader_takes_name(options.output))
        std::fprintf(stderr, "ddshost: %s: warning: the name does not end in \".dds\": the loader will not open it\n",
                     options.output.c_str());

    std::vector<int32_t> order(image.height);
    std::iota(order.begin(), order.end(), 0);
    if (options.order == "reverse") std::reverse(order.begin(), order.end());
    if (options.order == "shuffle") std::shuffle(order.begin(), order.end(), std::mt19937(options.seed));

    int32_t refused_row = -1;
    int32_t finish_status = STATUS_OK;
    const auto start = std::chrono::steady_clock::now();
    const SaveRecord record = save_with(module, options.output, options.kind, [&](ImageSink& sink) {
        sink_set_size(sink, image.width, image.height);
        for (size_t i = 0; i < image.palette.size() && i < 256; ++i)
            sink_set_palette_entry(sink, uint32_t(i), image.palette[i].data());
        for (int32_t row : order) {
            if (sink_put_row(sink, row, image.pixels.data() + size_t(row) * image.row_bytes()) != 0) {
                refused_row = row;
                break;
            }
        }
        finish_status = sink_finish(sink, STATUS_OK);
    });
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    const HeaderInfo written = read_header_info(options.output);
    std::printf("%s\t%s\t%ux%u\t%s\t%s\t%.2f ms\n", options.output.c_str(), written.complete ? written.layout_text.c_str() : "-", image.width,
                image.height, kind_name(options.kind).c_str(), status_name(record.status).c_str(), milliseconds);
    if (record.status == STATUS_OK) return 0;
    std::string why = status_name(record.status);
    if (!written.complete && !can_create(options.output, why)) {
        // The file was never made: the system's reason says why.
    } else if (refused_row >= 0) why += " (the saver refused row " + std::to_string(refused_row) + ")";
    else if (finish_status != STATUS_OK) why += " (finish gave " + status_name(finish_status) + ")";
    std::fprintf(stderr, "ddshost: %s: %s\n", options.output.c_str(), why.c_str());
    return 1;
}

int run_gallery(const ModuleLibrary& module, const CommandOptions& options) {
    const fs::path dir = options.output;
    std::error_code fs_error;
    fs::create_directories(dir / "images", fs_error);
    if (fs_error) {
        std::fprintf(stderr, "ddshost: cannot create %s: %s\n", (dir / "images").string().c_str(),
                     fs_error.message().c_str());
        return 2;
    }
    Progress progress(options.files.size());
    std::vector<GalleryTile> tiles;
    size_t failed = 0;
    for (size_t i = 0; i < options.files.size(); ++i) {
        progress.step(i, options.files[i]);
        const LoadedFile file = load_file(module, options.files[i]);
        GalleryTile tile;
        tile.path = file.path;
        tile.layout = file.header.layout_text;
        tile.size = file.size_text();
        tile.kind = kind_name(file.record.kind);
        tile.status = status_name(file.record.status);
        tile.milliseconds = file.milliseconds;
        tile.failed = !file.ok();
        // The layout line already says why a layout is not read.
        if (file.reason() != tile.layout) tile.message = file.reason();
        // Whatever rows arrived are shown, even from a file that failed later.
        if (!file.record.rows.empty() && !file.record.pixels.empty() && file.width() > 0 && file.height() > 0) {
            char number[32];
            std::snprintf(number, sizeof number, "%04zu-", i + 1);
            const std::string name =
                "images/" + std::string(number) + plain_name(fs::path(file.path).stem().string()) + ".png";
            std::string error;
            if (write_png((dir / name).string(), picture_from_load(file.record, false), options.png, error)) {
                tile.image = name;
                tile.width = file.width();
                tile.height = file.height();
            } else if (!tile.failed) {
                tile.failed = true;
                tile.message = error;
            }
        }
        if (tile.failed) {
            ++failed;
            progress.error(file.path, file.ok() ? tile.message : file.failure());
        }
        tiles.push_back(std::move(tile));
    }
    progress.summary(failed);
    const std::string page = (dir / "index.html").string();
    std::string error;
    if (!write_gallery_page(page, options.module_path, tiles, error)) {
        std::fprintf(stderr, "ddshost: %s\n", error.c_str());
        return 2;
    }
    std::printf("%s\n", page.c_str());
    return failed ? 1 : 0;
}
