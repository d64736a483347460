// A host that departs from set_size, palette, rows, finish: what the saver's
// sink answers, and what is left in the file.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/save_run.h"

namespace {

// Two one-byte pixels per row, which is why the cases whose rows are accepted use width 2.
// sink_put_row gets only a pointer, so a wider size or a kind with more bytes per pixel needs
// longer arrays.
const uint8_t ROW_A[2] = {0xa0, 0xa1};
const uint8_t ROW_B[2] = {0xb0, 0xb1};

// The first refusal sticks: a proper size and the same row follow, yet both the row and finish(0)
// still answer 99. The empty file shows that not even a header goes out once the sink has failed.
TEST(SaveSinkCalls, PutRowBeforeSetSizeFailsForGood) {
    SaveOutcome r = save_script(KIND_MONO8, [](ImageSink& sink, std::vector<int32_t>& results) {
        results.push_back(sink_put_row(sink, 0, ROW_A));
        sink_set_size(sink, 2, 1);
        results.push_back(sink_put_row(sink, 0, ROW_A));
        results.push_back(sink_finish(sink, 0));
    });
    EXPECT_EQ(r.results, (std::vector<int32_t>{99, 99, 99}));
    EXPECT_TRUE(r.file.empty());
    EXPECT_EQ(r.record.status, STATUS_FAILED);
}

// The height is a plausible 10, so the refusal can only come from the width. It arrives before the
// header is written, hence the empty file.
TEST(SaveSinkCalls, WidthZeroFailsTheFirstRow) {
    SaveOutcome r = save_script(KIND_MONO8, [](ImageSink& sink, std::vector<int32_t>& results) {
        sink_set_size(sink, 0, 10);
        results.push_back(sink_put_row(sink, 0, ROW_A));
    });
    EXPECT_EQ(r.results, (std::vector<int32_t>{99}));
    EXPECT_TRUE(r.file.empty());
    EXPECT_EQ(r.record.status, STATUS_FAILED);
}

// finish(0) between the rows neither closes the file nor ends the job: row 1 still lands behind
// row 0, and a second finish(0) answers 0 again. Both rows are needed for STATUS_OK, since the
// header promises a height of 2.
TEST(SaveSinkCalls, FinishZeroReportsAndRowsGoOn) {
    SaveOutcome r = save_script(KIND_MONO8, [](ImageSink& sink, std::vector<int32_t>& results) {
        sink_set_size(sink, 2, 2);
        results.push_back(sink_put_row(sink, 0, ROW_A));
        results.push_back(sink_finish(sink, 0));
        results.push_back(sink_put_row(sink, 1, ROW_B));
        results.push_back(sink_finish(sink, 0));
    });
    EXPECT_EQ(r.results, (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(r.file, concat({expected_header(KIND_MONO8, 2, 2), {0xa0, 0xa1, 0xb0, 0xb1}}));
    EXPECT_EQ(r.record.status, STATUS_OK);
}

// The host's own code 5 comes back as 99, the sink's single failure answer, and a later finish(0)
// cannot clear it.
TEST(SaveSinkCalls, FinishNonZeroLatchesTheFailure) {
    SaveOutcome r = save_script(KIND_MONO8, [](ImageSink& sink, std::vector<int32_t>& results) {
        sink_set_size(sink, 2, 2);
        results.push_back(sink_put_row(sink, 0, ROW_A));
        results.push_back(sink_finish(sink, 5));
        results.push_back(sink_put_row(sink, 1, ROW_B));
        results.push_back(sink_finish(sink, 0));
    });
    EXPECT_EQ(r.results, (std::vector<int32_t>{0, 99, 99, 99}));
    // What was written stays; nothing more is.
    EXPECT_EQ(r.file, concat({expected_header(KIND_MONO8, 2, 2), {0xa0, 0xa1}}));
    EXPECT_EQ(r.record.status, STATUS_FAILED);
}

// A late entry is ignored rather than treated as an error: both rows answer 0 and the save
// succeeds.
TEST(SaveSinkCalls, PaletteEntriesAfterTheFirstRowNeverReachTheFile) {
    const uint8_t early[3] = {1, 2, 3}, late[3] = {4, 5, 6};
    SaveOutcome r = save_script(KIND_INDEXED8, [&](ImageSink& sink, std::vector<int32_t>& results) {
        sink_set_size(sink, 2, 2);
        sink_set_palette_entry(sink, 0, early);
        results.push_back(sink_put_row(sink, 0, ROW_A));
        sink_set_palette_entry(sink, 1, late);
        results.push_back(sink_put_row(sink, 1, ROW_B));
    });
    // Palette entries take four bytes each, so entry 0 is bytes 0 to 3 and the early colour
    // replaces the first three. Entry 1, at bytes 4 to 7, must keep its default despite the late
    // call.
    Bytes palette = default_palette();
    palette[0] = 1, palette[1] = 2, palette[2] = 3;
    EXPECT_EQ(r.results, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(r.file, concat({expected_prefix(KIND_INDEXED8, 2, 2, palette), {0xa0, 0xa1, 0xb0, 0xb1}}));
    EXPECT_EQ(r.record.status, STATUS_OK);
}

// The host is called once and the file is created even though nothing is written to it. The
// failure shows in the status, while the entry result stays 0.
TEST(SaveSinkCalls, AHostThatDeliversNoImageFailsWithAnEmptyFile) {
    const ExportScript scripts[] = {
        [](ImageSink&) {},
        [](ImageSink& sink) { sink_finish(sink, 1); },
    };
    for (const ExportScript& script : scripts) {
        const std::string path = scratch_path("nothing.dds");
        SaveRecord r = save_with(test_module(), path, KIND_RGBA8, script);
        EXPECT_EQ(r.entry_result, 0);
        EXPECT_EQ(r.status, STATUS_FAILED);
        EXPECT_EQ(r.export_calls, 1);
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_TRUE(read_file_bytes(path).empty());
    }
}

// Valid kinds run from 0 to 6, so 7 and -1 sit just outside either end. An existing file keeping
// its bytes shows that the kind is rejected before the path is opened for writing, and the host is
// never called.
TEST(SaveSinkCalls, KindsOutsideTheSevenCreateNoFileAndKeepAnExistingOne) {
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

// The names cover no ending, another format's ending, upper case and a further suffix; each must
// give the same header and row.
TEST(SaveSinkCalls, AnyNameIsWrittenWhateverItsEnding) {
    for (const char* name : {"picture", "picture.png", "picture.DDS", "picture.dds.bak"}) {
        const std::string path = scratch_path(name);
        SaveRecord r = save_with(test_module(), path, KIND_MONO8, [](ImageSink& sink) {
            sink_set_size(sink, 2, 1);
            sink_put_row(sink, 0, ROW_A);
        });
        EXPECT_EQ(r.status, STATUS_OK) << name;
        EXPECT_EQ(read_file_bytes(path), concat({expected_header(KIND_MONO8, 2, 1), {0xa0, 0xa1}})) << name;
    }
}

}  // namespace
