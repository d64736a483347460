#include "tools/ddshost/commands.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <utility>

#include "tools/ddshost/file_names.h"
#include "tools/ddshost/gallery_page.h"
#include "tools/ddshost/host_names.h"
#include "tools/ddshost/picture_files.h"
#include "tools/ddshost/pictures.h"
#include "tools/ddshost/png_structure.h"
#include "tools/ddshost/raw_dump.h"
#include "tools/ddshost/stdio_file.h"
#include "tools/ddshost/system_names.h"
#include "tools/host/host_jobs.h"

namespace fs = std::filesystem;

namespace {

// Rows are kept only when the image fits comfortably in memory; a hostile
// header may claim gigabytes.
constexpr uint64_t MAX_KEPT_IMAGE_BYTES = uint64_t(1) << 30;

bool is_float_kind(int32_t kind) { return kind == KIND_MONO_F32 || kind == KIND_RGB_F32 || kind == KIND_RGBA_F32; }

struct LoadedFile {
    std::string path;
    bool folder = false;  // a folder that holds no .dds files: nothing to load
    HeaderInfo header;    // read after the module, and only from a plain file
    LoadRecord record;
    double milliseconds = 0;  // the module's: its call less the time in ddshost's sink functions

    bool ok() const { return !folder && record.status == STATUS_OK && record.violation.empty(); }
    bool has_size() const { return record.count(HostCall::set_size) > 0; }
    uint32_t width() const { return has_size() ? record.width : header.header.width; }
    uint32_t height() const { return has_size() ? record.height : header.header.height; }
    std::string size_text() const {
        if (!has_size() && !header.complete) return "-";
        return std::to_string(width()) + "x" + std::to_string(height());
    }
    std::string status_text() const { return folder ? "-" : status_name(record.status); }
    // The one reason it failed, when the status alone does not say; empty otherwise.
    std::string reason() const {
        if (folder) return "a folder without .dds files";
        if (!record.violation.empty()) return "the loader broke the sink contract: " + record.violation;
        if (record.kind_refused) return "gives " + kind_name(record.kind) + ": PFM holds float images; use .png";
        if (record.status == STATUS_UNSUPPORTED && !loader_takes_name(path))
            return "the loader opens only names ending in \".dds\"";
        if (record.status == STATUS_READ_ERROR && has_size())
            return "pixel data ends after " + std::to_string(record.rows.size()) + " of " +
                   std::to_string(record.height) + " rows";
        if (!header.recognised()) return header.problem;
        if (record.status == STATUS_FAILED && record.count(HostCall::create_sink) == 0)
            return refused_before_sink(header);
        return "";
    }
    // One line: what failed, by status name, and why when we can tell.
    std::string failure() const {
        const std::string why = reason();
        if (folder) return why;
        return why.empty() ? status_name(record.status) : status_name(record.status) + " " + in_brackets(why);
    }
};

// The module reads the file first; ddshost learns what it can from the sink's
// calls, and looks at the header itself afterwards, for the layout's name and
// the notes, only where the file can be read again.
LoadedFile load_file(const ModuleLibrary& module, const std::string& path, const LoadOptions& options) {
    LoadedFile file;
    file.path = path;
    // A folder the inputs did not expand holds no .dds files; it is no file for the loader.
    std::error_code not_a_folder;
    if (fs::is_directory(native_path(path), not_a_folder)) {
        file.folder = true;
        return file;
    }
    file.record = load_with(module, path, options);
    file.milliseconds = file.record.module_milliseconds();
    file.header = inspect_file(path);
    // What the module read cannot be read again: a pipe that looks like a file (under Wine).
    if (file.has_size() && !file.header.complete) file.header = HeaderInfo{};
    return file;
}

LoadOptions load_options() {
    LoadOptions options;
    options.status_before = STATUS_OK;
    options.keep_limit = MAX_KEPT_IMAGE_BYTES;
    // ddshost's own allocation, zero-fill, copies and checks are not the module's time.
    options.clock_calls = true;
    return options;
}

// The row of a file, the same columns for every file: path, layout, size,
// kind, status, time, what was written (`target`, for commands that write),
// and last the reason it failed, or "-".
std::string describe(const LoadedFile& file, const std::optional<std::string>& target = std::nullopt) {
    char time[32];
    if (file.folder) std::snprintf(time, sizeof time, "-");
    else std::snprintf(time, sizeof time, "%.2f ms", file.milliseconds);
    std::string row = file.path + "\t" + file.header.layout_text + "\t" + file.size_text() + "\t" +
                      kind_name(file.record.kind) + "\t" + file.status_text() + "\t" + time;
    if (target) row += "\t" + *target;
    const std::string why = file.ok() ? "" : file.reason();
    return row + "\t" + (why.empty() ? "-" : in_brackets(why));
}

// The notes on a file that decoded as its header says but perhaps not as its
// writer meant; `to_png` adds the floats that PNG clips.
std::vector<std::string> notes_of(const LoadedFile& file, bool to_png) {
    std::vector<std::string> notes = header_notes(file.header);
    if (to_png && is_float_kind(file.record.kind) && !file.record.pixels.empty()) {
        const std::string clipped = clipping_note(float_range(file.record));
        if (!clipped.empty()) notes.push_back(clipped);
    }
    return notes;
}

// Those, and then what the file holds beyond the surface shown.
std::vector<std::string> all_notes_of(const LoadedFile& file, bool to_png) {
    std::vector<std::string> notes = notes_of(file, to_png);
    const std::string holds = holdings_note(file.header);
    if (!holds.empty()) notes.push_back(holds);
    return notes;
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
    // One line on the error stream.
    void say(const std::string& path, const std::string& what) {
        clear();
        std::fprintf(stderr, "ddshost: %s: %s\n", path.c_str(), what.c_str());
    }
    void notes(const std::string& path, const std::vector<std::string>& notes) {
        for (const std::string& text : notes) say(path, "note: " + text);
    }
    // A row on the output stream.
    void row(const std::string& text) {
        clear();
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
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

// The stem as a name that a file system takes and a page can link to
// unescaped: letters of any script (bytes past ASCII), digits and spaces are
// kept; punctuation that a file system or a URL reads as syntax is not.
std::string plain_name(const std::string& stem) {
    std::string name;
    for (char c : stem) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = std::isalnum(byte) || byte >= 0x80 || c == ' ' || c == '-' || c == '_' || c == '.';
        name += plain ? c : '_';
    }
    return name.empty() ? "image" : name;
}

bool write_picture(const std::string& path, const Picture& picture, PngEffort effort, std::string& error) {
    return picture.depth == 32 ? write_pfm(path, picture, error) : write_png(path, picture, effort, error);
}

bool make_folder(const std::string& folder) {
    std::error_code fs_error;
    fs::create_directories(native_path(folder), fs_error);
    if (!fs_error) return true;
    std::fprintf(stderr, "ddshost: cannot create %s: %s\n", folder.c_str(), fs_error.message().c_str());
    return false;
}

// After the saver failed: the system's reason when the name cannot be
// created or written at all (a missing folder, a full disk); empty when it
// can. The file is left as the saver left it.
std::string output_failure(const std::string& path) {
    std::error_code ignored;
    const fs::path file = native_path(path);
    const bool existed = fs::exists(file, ignored);
    const bool plain = fs::is_regular_file(file, ignored);
    const uintmax_t size = plain ? fs::file_size(file, ignored) : 0;
    File probe(std::fopen(path.c_str(), "ab"));
    if (!probe) return open_failure("create", path);
    static const char zeros[4096] = {};
    const bool wrote = std::fwrite(zeros, 1, sizeof zeros, probe.get()) == sizeof zeros;
    std::string error;
    const bool ok = close_written(std::move(probe), wrote, path, error);
    if (!existed) fs::remove(file, ignored);
    else if (plain) fs::resize_file(file, size, ignored);
    return ok ? "" : error;
}

// An alpha-only file holds no colour: the gallery draws its one channel as
// alpha over the checkerboard, not as grey.
bool holds_alpha_only(const LoadedFile& file) {
    const file_format::FileLayout* layout = file.header.layout;
    return layout != nullptr && layout->encoding == file_format::PixelEncoding::alpha_only &&
           file.record.kind == KIND_MONO8;
}

}  // namespace

int run_info(const ModuleLibrary& module, const CommandOptions& options) {
    Progress progress(options.files.size());
    size_t failed = 0;
    for (size_t i = 0; i < options.files.size(); ++i) {
        progress.step(i, options.files[i]);
        const LoadedFile file = load_file(module, options.files[i], load_options());
        progress.row(describe(file));
        progress.notes(file.path, all_notes_of(file, false));
        failed += !file.ok();
    }
    progress.summary(failed);
    return failed ? 1 : 0;
}

int run_load(const ModuleLibrary& module, const CommandOptions& options) {
    if (!options.directory.empty() && !make_folder(options.directory)) return 1;
    const bool pfm_output = has_extension(options.output, ".pfm");
    LoadOptions load = load_options();
    // Refused when the sink is asked for, before any pixel is decoded.
    if (pfm_output) load.accept_kind = is_float_kind;
    Progress progress(options.files.size());
    std::set<std::string> taken;
    size_t failed = 0;
    for (size_t i = 0; i < options.files.size(); ++i) {
        progress.step(i, options.files[i]);
        const LoadedFile file = load_file(module, options.files[i], load);
        const std::string stem = plain_name(file_stem(file.path));
        if (options.raw && file.folder) {
            ++failed;
            progress.row(describe(file, "-"));
            continue;
        }
        if (options.raw) {
            // Every file gets its dump, failed ones too: the outcome is part of what is compared.
            std::string error;
            const std::string target = join_path(options.directory, unique_name(taken, stem, ".raw"));
            failed += !file.ok();
            if (!write_raw_dump(target, file.record, error)) {
                failed += file.ok();
                progress.say(file.path, error);
                continue;
            }
            progress.row(describe(file, target));
            continue;
        }
        if (!file.ok()) {
            ++failed;
            progress.say(file.path, file.failure());
            continue;
        }
        const bool floats = is_float_kind(file.record.kind) && (options.keep_floats || pfm_output);
        progress.notes(file.path, all_notes_of(file, !floats));
        std::string target = options.output;
        if (target.empty()) target = join_path(options.directory, unique_name(taken, stem, floats ? ".pfm" : ".png"));
        std::string error;
        if (file.width() == 0 || file.height() == 0) error = "the image is empty; nothing to write";
        else if (file.record.pixels.empty()) error = "the image is too large to keep (" + file.size_text() + ")";
        else write_picture(target, picture_from_load(file.record, floats), options.png, error);
        if (!error.empty()) {
            ++failed;
            progress.say(file.path, error);
            continue;
        }
        progress.row(describe(file, target));
    }
    progress.summary(failed);
    return failed ? 1 : 0;
}

int run_save(const ModuleLibrary& module, const CommandOptions& options) {
    const std::string& source = options.files.front();
    Picture picture;
    std::string error;
    const bool pfm = has_extension(source, ".pfm");
    // Chunks first: a PNG that is none, or is cut, in the same words whichever decoder reads it.
    const std::string damaged = pfm ? "" : png_structure_problem(source);
    if (!damaged.empty()) error = source + ": " + damaged;
    const bool read = damaged.empty() && (pfm ? read_pfm(source, picture, error)
                                              : read_png(source, picture, options.kind == KIND_INDEXED8, error));
    if (!read) {
        std::fprintf(stderr, "ddshost: %s\n", error.c_str());
        return 1;
    }
    const HostImage image = host_image_from_picture(picture, options.kind);
    for (const std::string& lost : image.notes)
        std::fprintf(stderr, "ddshost: %s: note: %s\n", source.c_str(), lost.c_str());

    std::vector<int32_t> order(image.height);
    std::iota(order.begin(), order.end(), 0);
    if (options.order == RowOrder::reverse) std::reverse(order.begin(), order.end());
    if (options.order == RowOrder::shuffle) std::shuffle(order.begin(), order.end(), std::mt19937(options.seed));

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

    if (record.status == STATUS_OK) {
        const HeaderInfo written = inspect_file(options.output);
        std::printf("%s\t%s\t%ux%u\t%s\t%s\t%.2f ms\n", options.output.c_str(), written.layout_text.c_str(),
                    image.width, image.height, kind_name(options.kind).c_str(), status_name(record.status).c_str(),
                    milliseconds);
        return 0;
    }
    std::string why = output_failure(options.output);
    if (!why.empty()) why = " (" + why + ")";
    else if (refused_row >= 0) why = " (the saver refused row " + std::to_string(refused_row) + ")";
    else if (finish_status != STATUS_OK) why = " (finish gave " + status_name(finish_status) + ")";
    std::fprintf(stderr, "ddshost: %s: %s%s\n", options.output.c_str(), status_name(record.status).c_str(),
                 why.c_str());
    return 1;
}

int run_gallery(const ModuleLibrary& module, const CommandOptions& options) {
    const std::string images = join_path(options.output, "images");
    if (!make_folder(images)) return 1;
    Progress progress(options.files.size());
    std::vector<GalleryTile> tiles;
    std::string failures;  // failures.txt: one line per failed file
    size_t failed = 0;
    for (size_t i = 0; i < options.files.size(); ++i) {
        progress.step(i, options.files[i]);
        const LoadedFile file = load_file(module, options.files[i], load_options());
        GalleryTile tile;
        tile.path = file.path;
        tile.layout = file.header.layout_text;
        tile.size = file.size_text();
        tile.kind = kind_name(file.record.kind);
        tile.status = file.status_text();
        tile.milliseconds = file.milliseconds;
        tile.failed = !file.ok();
        tile.notes = notes_of(file, true);
        tile.holds = holdings_note(file.header);
        if (tile.failed && !file.reason().empty()) tile.message = in_brackets(file.reason());
        std::string problem = tile.failed ? file.failure() : "";
        // Whatever rows arrived are shown, even from a file that failed later.
        if (!file.record.rows.empty() && !file.record.pixels.empty() && file.width() > 0 && file.height() > 0) {
            char number[32];
            std::snprintf(number, sizeof number, "%04zu-", i + 1);
            const std::string name = std::string(number) + plain_name(file_stem(file.path)) + ".png";
            const bool alpha_only = holds_alpha_only(file);
            Picture picture = picture_from_load(file.record, false);
            if (alpha_only) picture = alpha_over_black(picture);
            std::string error;
            if (write_png(join_path(images, name), picture, options.png, error)) {
                tile.image = "images/" + name;
                tile.alpha_only = alpha_only;
                tile.width = file.width();
                tile.height = file.height();
            } else if (!tile.failed) {
                tile.failed = true;
                tile.message = problem = error;
            }
        }
        if (tile.failed) {
            ++failed;
            progress.say(file.path, problem);
            failures += file.path + ": " + problem + "\n";
        }
        tiles.push_back(std::move(tile));
    }
    progress.summary(failed);
    const std::string page = join_path(options.output, "index.html");
    const std::string failures_path = join_path(options.output, "failures.txt");
    std::string error;
    if (!write_text_file(failures_path, failures, error) ||
        !write_gallery_page(page, options.module_path, tiles, error)) {
        std::fprintf(stderr, "ddshost: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n%s\n", page.c_str(), failures_path.c_str());
    return failed ? 1 : 0;
}
