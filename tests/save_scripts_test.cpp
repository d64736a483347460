// Hosts that depart from set_size, palette, rows, finish, and saves that
// cannot succeed: one table of call scripts, each with the results the
// saver's sink must answer, the job's status and what is left in the file.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/save_run.h"

namespace {

const uint8_t ROW_A[4] = {0xa0, 0xa1, 0xa2, 0xa3};
const uint8_t ROW_B[4] = {0xb0, 0xb1, 0xb2, 0xb3};
const Bytes A2 = {0xa0, 0xa1}, B2 = {0xb0, 0xb1}, A4(ROW_A, ROW_A + 4), B4(ROW_B, ROW_B + 4);

// Rows far larger than any stream buffer, so a write meets a full disk itself.
constexpr uint32_t BIG_WIDTH = 1 << 20;
const uint8_t* big_row() {
    static const Bytes row(size_t(BIG_WIDTH) * 4, 0x5a);
    return row.data();
}

enum class Op { size, row, palette, finish };

struct Step {
    Op op;
    int64_t first = 0, second = 0;  // width and height; row; palette index; finish status
    const uint8_t* data = nullptr;  // row pixels or palette entry
};

Step size(uint32_t width, uint32_t height) { return {Op::size, width, height}; }
Step row(int32_t index, const uint8_t* pixels = ROW_A) { return {Op::row, index, 0, pixels}; }
Step palette(uint32_t index, const uint8_t* entry) { return {Op::palette, index, 0, entry}; }
Step finish(int32_t status) { return {Op::finish, status}; }

struct SaveCase {
    std::string what;
    int32_t kind;
    std::vector<Step> script;
    std::vector<int32_t> results;  // of put_row and finish, in order
    int32_t status;
    std::optional<Bytes> file;  // the whole file; none: not compared
    bool full_disk = false;     // saved onto a device that takes no byte
    bool must_exist = false;    // the file is there, even when empty
};

// A palette of the default entries with R, G, B of entry `index` set.
Bytes palette_with(uint32_t index, std::initializer_list<uint8_t> rgb) {
    Bytes p = default_palette();
    size_t at = size_t(index) * 4;
    for (uint8_t v : rgb) p[at++] = v;
    return p;
}

std::vector<SaveCase> save_cases() {
    static const uint8_t early[3] = {1, 2, 3}, late[3] = {4, 5, 6}, stray[3] = {0xee, 0xee, 0xee}, last[3] = {7, 8, 9};
    const Bytes empty;
    // clang-format off
    std::vector<SaveCase> cases = {
        {"put_row before set_size fails for good", KIND_MONO8, {row(0), size(2, 1), row(0), finish(0)},
         {99, 99, 99}, STATUS_FAILED, empty},
        {"width 0 fails the first row", KIND_MONO8, {size(0, 10), row(0)}, {99}, STATUS_FAILED, empty},
        {"finish(0) reports, and rows go on", KIND_MONO8, {size(2, 2), row(0), finish(0), row(1, ROW_B), finish(0)},
         {0, 0, 0, 0}, STATUS_OK, concat({expected_header(KIND_MONO8, 2, 2), A2, B2})},
        // What was written stays; nothing more is.
        {"finish(5) latches the failure", KIND_MONO8, {size(2, 2), row(0), finish(5), row(1, ROW_B), finish(0)},
         {0, 99, 99, 99}, STATUS_FAILED, concat({expected_header(KIND_MONO8, 2, 2), A2})},
        {"palette entries after the first row never reach the file", KIND_INDEXED8,
         {size(2, 2), palette(0, early), row(0), palette(1, late), row(1, ROW_B)}, {0, 0}, STATUS_OK,
         concat({expected_prefix(KIND_INDEXED8, 2, 2, palette_with(0, {1, 2, 3})), A2, B2})},
        {"no image at all: an empty file", KIND_RGBA8, {}, {}, STATUS_FAILED, empty, false, true},
        {"only finish(1): an empty file", KIND_RGBA8, {finish(1)}, {99}, STATUS_FAILED, empty, false, true},
        {"full disk fails the row that cannot be written and all after it", KIND_RGBA8,
         {size(BIG_WIDTH, 2), row(0, big_row()), row(1, big_row()), finish(0)}, {99, 99, 99}, STATUS_FAILED, {},
         true},
        // The bytes only meet the full disk when the stream is flushed at the end.
        {"full disk fails the save even when every row was buffered", KIND_MONO8,
         {size(4, 2), row(0), row(1, ROW_B)}, {0, 0}, STATUS_FAILED, {}, true},
        {"fewer rows than the height fail the save; the rows written stay", KIND_MONO8,
         {size(4, 3), row(0), row(1, ROW_B)}, {0, 0}, STATUS_FAILED, concat({expected_header(KIND_MONO8, 4, 3), A4, B4})},
        {"a size without rows fails the save", KIND_MONO8, {size(4, 3)}, {}, STATUS_FAILED, empty},
        {"set_size after the first row fails the save", KIND_RGBA8, {size(1, 2), row(0), size(2, 1), row(1, ROW_B)},
         {0, 99}, STATUS_FAILED, concat({expected_header(KIND_RGBA8, 1, 2), {0xa2, 0xa1, 0xa0, 0xa3}})},
        // No row could follow it, so it cannot be counted.
        {"the last positive row index is refused", KIND_MONO8, {size(1, 1), row(INT32_MAX)}, {99}, STATUS_FAILED,
         empty},
        // 0x40000000 and 0x40000001 times four wrap to entries 0 and 1 in 32 bits.
        {"palette indices past the last entry write nothing", KIND_INDEXED8,
         {size(4, 1), palette(256, stray), palette(257, stray), palette(0x40000000u, stray),
          palette(0x40000001u, stray), palette(0xffffffffu, stray), palette(255, last), row(0)},
         {0}, STATUS_OK, concat({expected_prefix(KIND_INDEXED8, 4, 1, palette_with(255, {7, 8, 9})), A4})},
    };
    // clang-format on
    for (int32_t kind : {KIND_RGBA8, KIND_INDEXED8})
        for (uint32_t width : {0u, 4u})
            cases.push_back(
                {"height 0 is a header-only file, kind " + std::to_string(kind) + " width " + std::to_string(width),
                 kind,
                 {size(width, 0), finish(0)},
                 {0},
                 STATUS_OK,
                 expected_prefix(kind, width, 0)});
    for (int32_t kind : {KIND_MONO8, KIND_INDEXED8}) {
        for (int32_t bad : {-1, -2, INT32_MIN}) {
            const std::string at = ", kind " + std::to_string(kind) + " row " + std::to_string(bad);
            // After rows were written: the file keeps header, palette and rows.
            cases.push_back({"a negative row after rows is refused" + at,
                             kind,
                             {size(4, 2), row(0), row(1, ROW_B), row(bad, ROW_B), finish(0)},
                             {0, 0, 99, 99},
                             STATUS_FAILED,
                             concat({expected_prefix(kind, 4, 2), A4, B4})});
            // As the first row: not even the header is written.
            cases.push_back(
                {"a negative first row writes nothing" + at, kind, {size(4, 2), row(bad)}, {99}, STATUS_FAILED, empty});
        }
    }
    // width x bytes per pixel = 2^32 and 2^32 + 2.
    for (const auto& [kind, width] : {std::pair{KIND_RGBA_F32, 0x10000000u}, std::pair{KIND_MONO_F32, 0x40000000u},
                                      std::pair{KIND_RGB8, 0x55555556u}})
        cases.push_back({"a row size beyond 32 bits fails the save, kind " + std::to_string(kind),
                         kind,
                         {size(width, 1), finish(0)},
                         {99},
                         STATUS_FAILED,
                         empty});
    return cases;
}

// A device that accepts the open but refuses every byte written to it.
const char* full_disk_path() {
#if defined(_WIN32)
    return nullptr;
#else
    std::error_code ignored;
    return std::filesystem::exists("/dev/full", ignored) ? "/dev/full" : nullptr;
#endif
}

void run(ImageSink& sink, const std::vector<Step>& script, std::vector<int32_t>& results) {
    for (const Step& s : script) {
        switch (s.op) {
        case Op::size: sink_set_size(sink, uint32_t(s.first), uint32_t(s.second)); break;
        case Op::row: results.push_back(sink_put_row(sink, int32_t(s.first), s.data)); break;
        case Op::palette: sink_set_palette_entry(sink, uint32_t(s.first), s.data); break;
        case Op::finish: results.push_back(sink_finish(sink, int32_t(s.first))); break;
        }
    }
}

TEST(SaveScripts, EachScriptGetsItsResultsStatusAndFile) {
    for (const SaveCase& c : save_cases()) {
        SCOPED_TRACE(c.what);
        if (c.full_disk && full_disk_path() == nullptr) continue;  // no full-disk device here
        const std::string path = c.full_disk ? full_disk_path() : scratch_path("script.dds");
        SaveOutcome r = save_script(
            c.kind, [&](ImageSink& sink, std::vector<int32_t>& results) { run(sink, c.script, results); }, path);
        EXPECT_EQ(r.record.entry_result, 0);
        EXPECT_EQ(r.record.export_calls, 1);
        EXPECT_EQ(r.results, c.results);
        EXPECT_EQ(r.record.status, c.status);
        if (c.file) {
            EXPECT_EQ(r.file, *c.file);
        }
        if (c.must_exist) {
            EXPECT_TRUE(std::filesystem::exists(path));
        }
    }
}

TEST(SaveScripts, APathThatCannotBeOpenedFailsWithoutCallingTheHost) {
    const std::string path = scratch_path("no_such_folder") + "/image.dds";
    SaveRecord r = save_with(test_module(), path, KIND_RGBA8, [](ImageSink&) {});
    EXPECT_EQ(r.entry_result, 0);
    EXPECT_EQ(r.status, STATUS_FAILED);
    EXPECT_EQ(r.export_calls, 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The host that gives no export function pushes nothing: the file it named
// is made empty, and an empty file is no image.
TEST(SaveScripts, NoExportFunctionLeavesAnEmptyFileAndFails) {
    const std::string path = scratch_path("no_export.dds");
    write_file_bytes(path, {1, 2, 3});
    SaveJob job{};
    job.status = -12345;
    job.kind = KIND_RGBA8;
    job.file_name = path.c_str();
    EXPECT_EQ(test_module().saver()(CMD_RUN, 0, &job), 0);
    EXPECT_EQ(job.status, STATUS_FAILED);
    EXPECT_EQ(read_file_bytes(path), Bytes{});
}

TEST(SaveScripts, KindsOutsideTheSevenCreateNoFileAndKeepAnExistingOne) {
    for (int32_t kind : {7, -1, 100, INT32_MIN}) {
        SCOPED_TRACE(kind);
        const std::string absent = scratch_path("absent.dds");
        SaveRecord a = save_with(test_module(), absent, kind, [](ImageSink&) {});
        EXPECT_EQ(a.entry_result, 0);
        EXPECT_EQ(a.status, STATUS_FAILED);
        EXPECT_EQ(a.export_calls, 0);
        EXPECT_FALSE(std::filesystem::exists(absent));

        const std::string existing = scratch_path("existing.dds");
        const Bytes before = {1, 2, 3, 4, 5};
        write_file_bytes(existing, before);
        SaveRecord e = save_with(test_module(), existing, kind, [](ImageSink&) {});
        EXPECT_EQ(e.status, STATUS_FAILED);
        EXPECT_EQ(read_file_bytes(existing), before);
    }
}

TEST(SaveScripts, AnyNameIsWrittenWhateverItsEnding) {
    for (const char* name : {"picture", "picture.png", "picture.DDS", "picture.dds.bak"}) {
        SCOPED_TRACE(name);
        SaveOutcome r = save_script(
            KIND_MONO8,
            [](ImageSink& sink, std::vector<int32_t>& results) {
                run(sink, {size(2, 1), row(0)}, results);
            },
            scratch_path(name));
        EXPECT_EQ(r.record.status, STATUS_OK);
        EXPECT_EQ(r.file, concat({expected_header(KIND_MONO8, 2, 1), A2}));
    }
}

}  // namespace
