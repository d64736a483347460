/*
 * Builds the gallery page as one string in memory and writes it out in a single call. The tiles
 * are first grouped into sections by folder, then each section becomes a heading with its counts
 * followed by its tiles, between a fixed head and a fixed tail. Sections point at the caller's
 * tiles instead of copying them, so the tile vector must stay unchanged while the page is built.
 * Text from file names, headers and messages is escaped on its way into the HTML.
 */
#include "tools/ddshost/gallery_page.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "tools/ddshost/stdio_file.h"
#include "tools/ddshost/system_names.h"

namespace {

// Tiles show images at about this many pixels on the longer side: small
// images are enlarged by a whole factor (kept sharp), large ones shrunk.
constexpr uint32_t TILE_SIDE = 192;

// The class names are repeated as literals in image_element and tile_element, so a rename has to
// be made in both places. The view is 200 pixels high and the figure 220 wide, which leaves room
// for an image of TILE_SIDE; a larger TILE_SIDE needs larger boxes.
constexpr const char* PAGE_HEAD = R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>DDS gallery</title>
<style>
body { font: 14px/1.35 sans-serif; margin: 1.5em; color: #222; background: #fafafa; }
h2 { font-size: 15px; margin: 1.6em 0 0.6em; overflow-wrap: break-word; }
.tiles { display: flex; flex-wrap: wrap; gap: 14px; }
figure { margin: 0; width: 220px; padding: 8px; background: #fff; border: 1px solid #ddd; border-radius: 4px; }
figure.failed { border-color: #d33; background: #fff4f4; }
figure.noted { border-color: #d90; background: #fffaf0; }
.view { display: flex; align-items: center; justify-content: center; height: 200px; }
.view a { display: block; line-height: 0; }
.view img { outline: 1px solid #ccc; background: repeating-conic-gradient(#c8c8c8 0% 25%, #f4f4f4 0% 50%) 0 0 / 16px 16px; }
.view img.sharp { image-rendering: pixelated; }
.none { color: #a00; font-size: 13px; text-align: center; }
figcaption { font-size: 12px; overflow-wrap: break-word; }
figcaption .name { font-weight: bold; }
.status.ok { color: #080; }
.status.bad { color: #c00; font-weight: bold; }
.status.noted { color: #a60; font-weight: bold; }
.message { color: #a00; }
.note { color: #850; }
</style>
</head>
<body>
)";

// Sets data-state, data-loaded and data-total on #image-check once every
// image has either loaded or failed, so a headless browser can read the result.
constexpr const char* PAGE_TAIL = R"(<p id="image-check" data-state="pending">checking images...</p>
<script>
window.addEventListener("load", () => {
  const images = Array.from(document.images);
  const loaded = images.filter(image => image.complete && image.naturalWidth > 0).length;
  const check = document.getElementById("image-check");
  check.dataset.loaded = String(loaded);
  check.dataset.total = String(images.length);
  check.dataset.state = "done";
  check.textContent = loaded + " of " + images.length + " images shown";
});
</script>
</body>
</html>
)";

// Works one character at a time, so the "&" of an entity just written is not escaped again. The
// double quote is covered because the result also goes into the alt attribute.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// A path that may break after its separators, and only there, when it is too
// long for its line.
std::string breakable_path(const std::string& path) {
    // Each character is escaped before the break tag is added. Escaping the finished string
    // instead would turn the tags into visible text.
    std::string out;
    for (char c : path) {
        out += escape(std::string(1, c));
        if (c == '/' || c == '\\' || c == '_' || c == '.' || c == '-') out += "<wbr>";
    }
    return out;
}

// Needs a tile whose longer side is at least 1, since that side is the divisor in both branches.
std::string image_element(const GalleryTile& tile) {
    const uint32_t longer = std::max(tile.width, tile.height);
    uint32_t shown_width = tile.width, shown_height = tile.height;
    bool sharp = false;
    if (longer < TILE_SIDE) {
        // The division rounds down, so the enlarged image never passes TILE_SIDE: 95 x 64 has
        // factor 2 and is shown at 190 x 128. At 100 x 50 the factor is 1, so the size stays and
        // the sharp class is left out.
        const uint32_t factor = TILE_SIDE / longer;
        shown_width *= factor;
        shown_height *= factor;
        sharp = factor > 1;
    } else {
        // The product is taken in 64 bits because a large side times 192 can pass 32 bits. The
        // minimum of 1 keeps thin images visible: for 4000 x 10 the height works out as 10 * 192 /
        // 4000 = 0 and becomes 1.
        shown_width = std::max<uint32_t>(1, uint32_t(uint64_t(tile.width) * TILE_SIDE / longer));
        shown_height = std::max<uint32_t>(1, uint32_t(uint64_t(tile.height) * TILE_SIDE / longer));
    }
    return "<a href=\"" + tile.image + "\"><img src=\"" + tile.image + "\" width=\"" + std::to_string(shown_width) +
           "\" height=\"" + std::to_string(shown_height) + "\"" + (sharp ? " class=\"sharp\"" : "") + " alt=\"" +
           escape(tile.path) + "\"></a>";
}

std::string tile_element(const GalleryTile& tile) {
    const bool failed = tile.failed;
    // Failure wins over notes for the colour of the frame and the status, but the notes of a
    // failed tile are still listed below.
    const bool noted = !failed && !tile.notes.empty();
    char time[32];
    std::snprintf(time, sizeof time, "%.2f ms", tile.milliseconds);
    std::string html = failed ? "<figure class=\"failed\">" : noted ? "<figure class=\"noted\">" : "<figure>";
    html += "<div class=\"view\">";
    html += tile.image.empty() ? "<div class=\"none\">no image</div>" : image_element(tile);
    // The file name alone is enough here, since the section heading carries the folder.
    html += "</div><figcaption><div class=\"name\">" + breakable_path(path_text(native_path(tile.path).filename())) +
            "</div>";
    html += "<div>" + escape(tile.layout) + "</div>";
    html += "<div>" + escape(tile.size) + " &middot; " + escape(tile.kind) + "</div>";
    if (tile.alpha_only) html += "<div>alpha only: drawn as alpha over the checkerboard</div>";
    html += "<div><span class=\"status " +
            std::string(failed  ? "bad"
                        : noted ? "noted"
                                : "ok") +
            "\">" + escape(tile.status) + "</span> &middot; " + time + "</div>";
    if (!tile.message.empty()) html += "<div class=\"message\">" + escape(tile.message) + "</div>";
    for (const std::string& note : tile.notes) html += "<div class=\"note\">note: " + escape(note) + "</div>";
    if (!tile.holds.empty()) html += "<div class=\"holds\">" + escape(tile.holds) + "</div>";
    html += "</figcaption></figure>\n";
    return html;
}

// Expects failed to be no more than files, as the unsigned difference would wrap otherwise.
std::string count_text(size_t files, size_t failed) {
    return std::to_string(files) + (files == 1 ? " file: " : " files: ") + std::to_string(files - failed) + " done, " +
           std::to_string(failed) + " failed";
}

std::filesystem::path folder_of(const GalleryTile& tile) { return native_path(tile.path).parent_path(); }

// Compares whole path components, so "ab" is not within "a". A folder is within itself, and an
// empty ancestor, having no components, holds every relative folder; the first test keeps absolute
// ones out of it.
bool is_within(const std::filesystem::path& folder, const std::filesystem::path& ancestor) {
    if (folder.is_absolute() != ancestor.is_absolute()) return false;
    auto part = folder.begin();
    for (const std::filesystem::path& step : ancestor) {
        if (part == folder.end() || *part != step) return false;
        ++part;
    }
    return true;
}

struct Section {
    std::filesystem::path folder;
    std::vector<const GalleryTile*> tiles;  // in the order given
};

// One section per folder. Folders of one tree are in tree order, a folder
// before its subfolders; separate trees keep the order they were given in.
std::vector<Section> sections_of(const std::vector<GalleryTile>& tiles) {
    std::vector<Section> sections;
    for (const GalleryTile& tile : tiles) {
        const std::filesystem::path folder = folder_of(tile);
        auto section =
            std::find_if(sections.begin(), sections.end(), [&](const Section& s) { return s.folder == folder; });
        // A new section goes to the end, so the sections stand in the order in which their folders
        // first appear.
        if (section == sections.end()) section = sections.insert(sections.end(), Section{folder, {}});
        section->tiles.push_back(&tile);
    }
    // The first section, in the order given, of the outermost folder around each.
    const auto tree_of = [&](const Section& section) {
        // The size of the list stands for "none yet". It does not survive the loop, because a
        // section is at least within its own folder.
        size_t tree = sections.size();
        for (size_t i = 0; i < sections.size(); ++i) {
            const bool outer = is_within(section.folder, sections[i].folder);
            // Moves outward only when the candidate also encloses the folder chosen so far. With
            // "a/b/c", "a/b" and "a" given in that order, the first section goes from index 0 to 1
            // to 2, and all three end with the key 2.
            if (outer && (tree == sections.size() || is_within(sections[tree].folder, sections[i].folder))) tree = i;
        }
        return tree;
    };
    std::vector<std::pair<size_t, Section>> keyed;
    // All keys are worked out on the unsorted list, because a key is an index into it.
    for (const Section& section : sections) keyed.emplace_back(tree_of(section), section);
    // Trees follow their keys, and folders within a tree are compared component by component,
    // which puts a parent before its children. It also keeps a subtree together: "x/a/c" comes
    // before "x/a-b", where comparing plain strings would put "x/a-b" first.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.folder.compare(b.second.folder) < 0;
    });
    std::vector<Section> ordered;
    for (auto& [tree, section] : keyed) ordered.push_back(std::move(section));
    return ordered;
}

size_t failures_in(const Section& section) {
    return size_t(
        std::count_if(section.tiles.begin(), section.tiles.end(), [](const GalleryTile* t) { return t->failed; }));
}

}  // namespace

bool write_gallery_page(const std::string& page_path, const std::string& module_path,
                        const std::vector<GalleryTile>& tiles, std::string& error) {
    const std::vector<Section> sections = sections_of(tiles);
    size_t failed = 0;
    for (const Section& section : sections) failed += failures_in(section);
    std::string html = PAGE_HEAD;
    html += "<h1>DDS gallery</h1>\n<p>" + count_text(tiles.size(), failed) + ". Decoded by " + escape(module_path) +
            ". Each time is the module's: its loader call, less the time spent in ddshost's sink functions "
            "(ddshost's allocation, zero-fill, copy of the rows and checks).</p>\n";
    for (const Section& section : sections) {
        // Files named without a folder have an empty parent path, shown as the current folder.
        const std::string folder = section.folder.empty() ? "." : path_text(section.folder);
        html += "<h2>" + breakable_path(folder) + " <small>(" + count_text(section.tiles.size(), failures_in(section)) +
                ")</small></h2>\n<div class=\"tiles\">\n";
        for (const GalleryTile* tile : section.tiles) html += tile_element(*tile);
        html += "</div>\n";
    }
    html += PAGE_TAIL;
    return write_text_file(page_path, html, error);
}

// Opens in binary mode so that Windows leaves the line feeds as they are; a file already at the
// path is replaced.
bool write_text_file(const std::string& path, const std::string& text, std::string& error) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = open_failure("create", path);
        return false;
    }
    // The result is handed on to close_written instead of returned at once, because buffered data
    // may reach the disk, and fail to, only at the close.
    const bool wrote = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    return close_written(std::move(file), wrote, path, error);
}
