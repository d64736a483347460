// A host may start a program while a load or a save runs (from inside its
// sink or its export function). That program must not inherit the module's
// file: it would hold the file open, and on Windows locked, after the module
// has closed it. The host looks at its own open files from inside put_row and
// export_image and finds the module's file there, close-on-exec (Linux) or not
// inheritable (Windows).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#endif

#include "tests/support/dds_builder.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

namespace {

// One of this process's open files and whether a program started now would get it.
struct OpenFile {
    int descriptor;
    bool inherited;
};

#if defined(_WIN32)
// The test program and the DLL share msvcrt.dll and so one descriptor table;
// the module's stream is one of its descriptors.
constexpr int DESCRIPTORS_LOOKED_AT = 512;

bool same_file(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

std::vector<OpenFile> open_files_of(const std::string& path) {
    std::vector<OpenFile> found;
    HANDLE probe =
        CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return found;
    for (int fd = 0; fd < DESCRIPTORS_LOOKED_AT; ++fd) {
        const intptr_t os_handle = _get_osfhandle(fd);
        if (os_handle == -1) continue;
        const HANDLE handle = reinterpret_cast<HANDLE>(os_handle);
        DWORD flags = 0;
        if (!same_file(handle, probe) || !GetHandleInformation(handle, &flags)) continue;
        found.push_back({fd, (flags & HANDLE_FLAG_INHERIT) != 0});
    }
    CloseHandle(probe);
    return found;
}
#else
std::vector<OpenFile> open_files_of(const std::string& path) {
    std::vector<OpenFile> found;
    struct stat wanted {};
    if (stat(path.c_str(), &wanted) != 0) return found;
    std::vector<int> descriptors;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        descriptors.push_back(std::stoi(entry.path().filename().string()));
    for (int fd : descriptors) {
        struct stat about {};
        const int flags = fcntl(fd, F_GETFD);
        if (flags < 0 || fstat(fd, &about) != 0) continue;  // the listing's own descriptor, closed by now
        if (about.st_dev != wanted.st_dev || about.st_ino != wanted.st_ino) continue;
        found.push_back({fd, (flags & FD_CLOEXEC) == 0});
    }
    return found;
}
#endif

// What the host sees of `path` at one moment: how many descriptors name it,
// and how many of those a child would inherit.
struct Seen {
    int open = 0;
    int inherited = 0;
};

Seen look_at(const std::string& path) {
    Seen seen;
    for (const OpenFile& file : open_files_of(path)) {
        ++seen.open;
        if (file.inherited) ++seen.inherited;
    }
    return seen;
}

// Two looks taken during a module's call (`during`, the host call it made
// them in): each found the module's file open once, and not inheritable.
void expect_two_looks_at_a_file_kept_from_children(const std::vector<Seen>& seen, const char* during) {
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.open, 1) << "the module's file is open during " << during;
        EXPECT_EQ(s.inherited, 0);
    }
}

std::string small_file() {
    // A8, 2 x 2.
    DdsBuilder file = DdsBuilder::with_masks(2, 2, 8, 0, 0, 0, 0xff, 0x2);
    file.append({1, 2, 3, 4});
    return file.write("kept.dds");
}

// The check itself: a file the host opens the ordinary way is inheritable, and it is found.
TEST(FilesKeptFromChildren, TheHostsOwnPlainOpenIsSeenAsInheritable) {
    const std::string path = small_file();
    std::FILE* own = std::fopen(path.c_str(), "rb");
    ASSERT_NE(own, nullptr);
    const Seen seen = look_at(path);
    std::fclose(own);
    EXPECT_EQ(seen.open, 1);
    EXPECT_EQ(seen.inherited, 1);
    EXPECT_EQ(look_at(path).open, 0);
}

TEST(FilesKeptFromChildren, TheLoadersFileIsNotInheritedWhileRowsArrive) {
    const std::string path = small_file();
    std::vector<Seen> seen;
    LoadOptions options;
    options.on_row = [&](int32_t, const uint8_t*, size_t) { seen.push_back(look_at(path)); };
    const LoadRecord r = load_with(test_module(), path, options);
    EXPECT_EQ(r.status, STATUS_OK);
    expect_two_looks_at_a_file_kept_from_children(seen, "put_row");
    EXPECT_EQ(look_at(path).open, 0) << "closed when the load is over";
}

TEST(FilesKeptFromChildren, TheSaversFileIsNotInheritedDuringTheExport) {
    for (int32_t kind : {KIND_RGB8, KIND_INDEXED8, KIND_RGBA_F32}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const std::string path = scratch_path("kept_saved.dds");
        std::vector<Seen> seen;
        const std::vector<uint8_t> row(16 * 2, 7);
        const SaveRecord r = save_with(test_module(), path, kind, [&](ImageSink& sink) {
            seen.push_back(look_at(path));
            sink_set_size(sink, 2, 1);
            sink_put_row(sink, 0, row.data());
            seen.push_back(look_at(path));
        });
        EXPECT_EQ(r.status, STATUS_OK);
        expect_two_looks_at_a_file_kept_from_children(seen, "export_image");
        EXPECT_EQ(look_at(path).open, 0) << "closed when the save is over";
    }
}

}  // namespace
