// Saves that cannot succeed: a full disk, a path that cannot be opened, and a
// host whose calls would leave a file that does not match its header.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/save_run.h"

namespace {

// Runs short scripts of sink calls against the save code and checks three things for each script:
// the code each recorded call returned, the final status and the bytes left in the file. A
// recorded 0 means the call was accepted and 99 that it was refused. Where a script goes on after
// a refusal, the later recorded calls are refused too. Setting a size writes nothing by itself, so
// a script refused before its first good row leaves an empty file, while rows accepted before a
// failure stay on disk.
const uint8_t ROW_A[4] = {0xa0, 0xa1, 0xa2, 0xa3};
const uint8_t ROW_B[4] = {0xb0, 0xb1, 0xb2, 0xb3};

// A device that accepts the open but refuses every byte written to it.
const char* full_disk_path() {
#if defined(_WIN32)
    // With nullptr here, both full-disk tests skip instead of failing.
    return nullptr;
#else
    // The overload taking an error code does not throw. An error while probing gives false, so it
    // counts as having no such device.
    std::error_code ignored;
    return std::filesystem::exists("/dev/full", ignored) ? "/dev/full" : nullptr;
#endif
}

TEST(SaveFailure, FullDiskFailsTheRowThatCannotBeWrittenAndAllAfterIt) {
    const char* device = full_disk_path();
    if (device == nullptr) GTEST_SKIP() << "no full-disk device here";
    // Rows far larger than any stream buffer, so the write itself meets the full disk.
    constexpr uint32_t width = 1 << 20;
    // One row is 2^20 x 4 = 4,194,304 bytes.
    const Bytes row(size_t(width) * 4, 0x5a);
    SaveOutcome r = save_script(
        KIND_RGBA8,
        [&](ImageSink& sink, std::vector<int32_t>& results) {
            sink_set_size(sink, width, 2);
            results.push_back(sink_put_row(sink, 0, row.data()));
            results.push_back(sink_put_row(sink, 1, row.data()));
            results.push_back(sink_finish(sink, 0));
        },
        device);
    // The failure sticks: after row 0 is refused, neither the next row nor the finish call can
    // report success.
    EXPECT_EQ(r.results, (std::vector<int32_t>{99, 99, 99}));
    EXPECT_EQ(r.record.status, STATUS_FAILED);
}

TEST(SaveFailure, FullDiskFailsTheSaveEvenWhenEveryRowWasBuffered) {
    const char* device = full_disk_path();
    if (device == nullptr) GTEST_SKIP() << "no full-disk device here";
    // Two rows of 4 bytes and a header are small enough to wait in the stream buffer, so both row
    // calls return 0. A row result of 0 therefore does not prove that the bytes reached the disk;
    // only the final status does.
    SaveOutcome r = save_script(
        KIND_MONO8,
        [&](ImageSink& sink, std::vector<int32_t>& results) {
            sink_set_size(sink, 4, 2);
            results.push_back(sink_put_row(sink, 0, ROW_A));
            results.push_back(sink_put_row(sink, 1, ROW_B));
        },
        device);
    // The bytes only meet the full disk when the stream is flushed at the end.
    EXPECT_EQ(r.results, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(r.record.status, STATUS_FAILED);
}

TEST(SaveFailure, APathThatCannotBeOpenedFailsWithoutCallingTheHost) {
    const std::string path = scratch_path("no_such_folder") + "/image.dds";
    // The empty callback would do no harm if it ran, so the export_calls check below is what shows
    // that it was not called. The failure is reported through the status, while the entry result
    // stays 0.
    SaveRecord r = save_with(test_module(), path, KIND_RGBA8, [](ImageSink&) {});
    EXPECT_EQ(r.entry_result, 0);
    EXPECT_EQ(r.status, STATUS_FAILED);
    EXPECT_EQ(r.export_calls, 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SaveFailure, FewerRowsThanTheHeightFailTheSave) {
    SaveOutcome r = save_script(KIND_MONO8, [](ImageSink& sink, std::vector<int32_t>& results) {
        // The size promises three rows and the script delivers two. Each row is valid when it
        // arrives, so the shortage can only be known once the script has ended.
        sink_set_size(sink, 4, 3);
        results.push_back(sink_put_row(sink, 0, ROW_A));
        results.push_back(sink_put_row(sink, 1, ROW_B));
    });
    EXPECT_EQ(r.results, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(r.record.status, STATUS_FAILED);
    // The rows written stay in the file.
    EXPECT_EQ(r.file, concat({expected_header(KIND_MONO8, 4, 3), Bytes(ROW_A, ROW_A + 4), Bytes(ROW_B, ROW_B + 4)}));
}

TEST(SaveFailure, SizeOnlyWithoutRowsFailsTheSave) {
    SaveOutcome r = save_script(KIND_MONO8, [](ImageSink& sink, std::vector<int32_t>&) { sink_set_size(sink, 4, 3); });
    EXPECT_EQ(r.record.status, STATUS_FAILED);
    // A header for 4 x 3 without pixels would look like a damaged image, so nothing at all is
    // written.
    EXPECT_TRUE(r.file.empty());
}

TEST(SaveFailure, AnImageOfHeightZeroIsAHeaderOnlyFile) {
    for (int32_t kind : {KIND_RGBA8, KIND_INDEXED8}) {
        // Zero rows is a complete image here because it matches the declared height, even when the
        // width is 0 as well. For the indexed kind the expected prefix also holds the palette: 128
        // + 1024 = 1152 bytes.
        for (uint32_t width : {0u, 4u}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", width " + std::to_string(width));
            SaveOutcome r = save_script(kind, [&](ImageSink& sink, std::vector<int32_t>& results) {
                sink_set_size(sink, width, 0);
                results.push_back(sink_finish(sink, 0));
            });
            EXPECT_EQ(r.results, (std::vector<int32_t>{0}));
            EXPECT_EQ(r.record.status, STATUS_OK);
            EXPECT_EQ(r.file, expected_prefix(kind, width, 0));
        }
    }
}

TEST(SaveFailure, SetSizeAfterTheFirstRowFailsTheSave) {
    SaveOutcome r = save_script(KIND_RGBA8, [](ImageSink& sink, std::vector<int32_t>& results) {
        sink_set_size(sink, 1, 2);
        results.push_back(sink_put_row(sink, 0, ROW_A));
        // The first row has already fixed a 1 x 2 header. The result of this call is not recorded,
        // so its refusal shows in the 99 of the next row.
        sink_set_size(sink, 2, 1);
        results.push_back(sink_put_row(sink, 1, ROW_B));
    });
    EXPECT_EQ(r.results, (std::vector<int32_t>{0, 99}));
    EXPECT_EQ(r.record.status, STATUS_FAILED);
    // Only the first row follows the header, with red and blue swapped: a0 a1 a2 a3 is stored as
    // a2 a1 a0 a3.
    EXPECT_EQ(r.file, concat({expected_header(KIND_RGBA8, 1, 2), {0xa2, 0xa1, 0xa0, 0xa3}}));
}

TEST(SaveFailure, NegativeRowsAreRefusedAndNothingLandsBeforeTheData) {
    for (int32_t kind : {KIND_MONO8, KIND_INDEXED8}) {
        // Rows are 4 bytes wide, so a position computed from row -1 would fall 4 bytes before the
        // pixels: at 124 in the header of the one-channel file, or at 1148 in the palette of the
        // indexed one. INT32_MIN covers the far end of the range.
        for (int32_t bad_row : {-1, -2, INT32_MIN}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", row " + std::to_string(bad_row));
            // After rows were written: the file keeps header, palette and rows.
            SaveOutcome after = save_script(kind, [&](ImageSink& sink, std::vector<int32_t>& results) {
                sink_set_size(sink, 4, 2);
                results.push_back(sink_put_row(sink, 0, ROW_A));
                results.push_back(sink_put_row(sink, 1, ROW_B));
                results.push_back(sink_put_row(sink, bad_row, ROW_B));
                // Both promised rows are present by now, yet finishing is still refused because of
                // the bad row before it.
                results.push_back(sink_finish(sink, 0));
            });
            EXPECT_EQ(after.results, (std::vector<int32_t>{0, 0, 99, 99}));
            EXPECT_EQ(after.record.status, STATUS_FAILED);
            EXPECT_EQ(after.file,
                      concat({expected_prefix(kind, 4, 2), Bytes(ROW_A, ROW_A + 4), Bytes(ROW_B, ROW_B + 4)}));

            // As the first row: not even the header is written.
            SaveOutcome first = save_script(kind, [&](ImageSink& sink, std::vector<int32_t>& results) {
                sink_set_size(sink, 4, 2);
                results.push_back(sink_put_row(sink, bad_row, ROW_A));
            });
            EXPECT_EQ(first.results, (std::vector<int32_t>{99}));
            EXPECT_TRUE(first.file.empty());
        }
    }
}

TEST(SaveFailure, TheLastPositiveRowIndexIsRefused) {
    // No row could follow it, so it cannot be counted.
    SaveOutcome r = save_script(KIND_MONO8, [](ImageSink& sink, std::vector<int32_t>& results) {
        sink_set_size(sink, 1, 1);
        results.push_back(sink_put_row(sink, INT32_MAX, ROW_A));
    });
    EXPECT_EQ(r.results, (std::vector<int32_t>{99}));
    EXPECT_TRUE(r.file.empty());
}

TEST(SaveFailure, AWidthWhoseRowSizeExceeds32BitsFailsTheSave) {
    // width x bytes per pixel = 2^32 and 2^32 + 2.
    const struct {
        int32_t kind;
        uint32_t width;
    } cases[] = {{KIND_RGBA_F32, 0x10000000}, {KIND_MONO_F32, 0x40000000}, {KIND_RGB8, 0x55555556}};
    // Kept in 32 bits, the three products would wrap to 0, 0 and 2, which look like harmless small
    // rows. For the last case, 0x55555556 x 3 = 0x100000002.
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        SaveOutcome r = save_script(c.kind, [&](ImageSink& sink, std::vector<int32_t>& results) {
            sink_set_size(sink, c.width, 1);
            // No row is offered, so the test needs no 4 GiB buffer; the finish call reports the
            // refusal.
            results.push_back(sink_finish(sink, 0));
        });
        EXPECT_EQ(r.results, (std::vector<int32_t>{99}));
        EXPECT_EQ(r.record.status, STATUS_FAILED);
        EXPECT_TRUE(r.file.empty());
    }
}

TEST(SaveFailure, PaletteIndicesPastTheLastEntryWriteNothing) {
    const uint8_t stray[3] = {0xee, 0xee, 0xee};
    const uint8_t entry[3] = {7, 8, 9};
    // 0x40000000 and 0x40000001 times four wrap to entries 0 and 1 in 32 bits.
    SaveOutcome r = save_script(KIND_INDEXED8, [&](ImageSink& sink, std::vector<int32_t>& results) {
        sink_set_size(sink, 4, 1);
        for (uint32_t index : {256u, 257u, 0x40000000u, 0x40000001u, 0xffffffffu})
            sink_set_palette_entry(sink, index, stray);
        // Entry 255 is set after the stray ones to show that an index out of range is ignored
        // without failing the save or blocking later entries. Unchecked, index 256 would land at
        // byte 1024, just past the palette.
        sink_set_palette_entry(sink, 255, entry);
        results.push_back(sink_put_row(sink, 0, ROW_A));
    });
    Bytes palette = default_palette();
    // Entry 255 starts at 255 x 4 = 1020. Byte 1023, its fourth, keeps the default value.
    palette[1020] = 7, palette[1021] = 8, palette[1022] = 9;
    EXPECT_EQ(r.results, (std::vector<int32_t>{0}));
    EXPECT_EQ(r.record.status, STATUS_OK);
    EXPECT_EQ(r.file, concat({expected_prefix(KIND_INDEXED8, 4, 1, palette), Bytes(ROW_A, ROW_A + 4)}));
}

}  // namespace
