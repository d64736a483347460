// The gallery's index.html: every file as a tile on a checkerboard, with its
// layout, size, kind and status, grouped by folder. A script at the end marks
// how many of the page's images the browser could show.
#pragma once

#include <string>
#include <vector>

struct GalleryTile {
    std::string path;    // the file as named on the command line
    std::string layout;  // the layout its header names, or why none
    std::string size;    // "95 x 64", or "-"
    std::string kind;
    std::string status;
    bool failed = false;
    std::string message;             // why it failed, when the status and layout do not say
    std::vector<std::string> notes;  // decoded as the format says, perhaps not as meant
    std::string holds;               // what the file holds beyond the surface shown, or empty
    std::string image;               // relative to the page; empty when nothing to show
    bool alpha_only = false;         // the image is alpha alone, drawn as such over the checkerboard
    uint32_t width = 0, height = 0;
    double milliseconds = 0;
};

// The whole of `text` into a new file at `path`, or false with the system's reason.
bool write_text_file(const std::string& path, const std::string& text, std::string& error);

bool write_gallery_page(const std::string& page_path, const std::string& module_path,
                        const std::vector<GalleryTile>& tiles, std::string& error);
