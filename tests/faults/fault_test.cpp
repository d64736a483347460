// Faults the platform can raise, at every point where one can happen: each
// allocation of a load and of a save, the open, each write and each seek of a
// save (a full disk), and reads that stop after n bytes. None may crash, leak
// or be reported as success.
#include <gtest/gtest.h>

#include "tests/faults/fault_control.h"
#include "tests/support/sample_files.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

using namespace file_format;

namespace {

std::string write_sample(const SampleFile& s) {
    const std::string path = scratch_path(s.name + ".dds");
    write_file_bytes(path, s.bytes);
    return path;
}

// An allocation the load can do without (a read-ahead) may fail quietly, but
// then the image must arrive the same; any other fails the load before a sink.
TEST(LoadFaults, EveryAllocationFailureFailsTheLoadOrChangesNothing) {
    size_t points = 0;
    for (const SampleFile& s : own_samples()) {
        const std::string path = write_sample(s);
        fault_injection::Control& c = reset_faults();
        const LoadRecord whole = load_with(test_module(), path);
        ASSERT_EQ(whole.status, STATUS_OK) << s.name;
        const int64_t allocations = c.allocations;
        EXPECT_GE(allocations, 1) << s.name;
        EXPECT_EQ(c.live_allocations, 0) << s.name;
        for (int64_t n = 1; n <= allocations; ++n, ++points) {
            reset_faults().fail_allocation_at = n;
            const LoadRecord r = load_with(test_module(), path);
            EXPECT_EQ(r.violation, "") << s.name << " allocation " << n;
            if (r.status == STATUS_OK) {
                EXPECT_EQ(r.rows, whole.rows) << s.name << " allocation " << n;
                EXPECT_EQ(r.pixels, whole.pixels) << s.name << " allocation " << n;
            } else {
                EXPECT_EQ(r.status, STATUS_FAILED) << s.name << " allocation " << n;
                EXPECT_EQ(r.count(HostCall::create_sink), 0) << s.name << " allocation " << n;
            }
            EXPECT_EQ(faults().live_allocations, 0) << s.name << " allocation " << n;
        }
    }
    std::printf("[ faults ] %zu allocation-failure points of loads\n", points);
}

TEST(LoadFaults, AFailedOpenIsAReadError) {
    const SampleFile s = make_sample(file_format::layout_named("A8R8G8B8"), 2, 2);
    const std::string path = write_sample(s);
    reset_faults().fail_open_at = 1;
    const LoadRecord r = load_with(test_module(), path);
    EXPECT_EQ(r.status, STATUS_READ_ERROR);
    EXPECT_EQ(r.count(HostCall::create_sink), 0);
}

// Reads do not go through the stream's buffer, so closing a read stream has
// nothing to flush; a flush that would fail is never reached.
TEST(LoadFaults, ALoadFlushesNothing) {
    const SampleFile s = make_sample(file_format::layout_named("A8R8G8B8"), 2, 2);
    const std::string path = write_sample(s);
    reset_faults().fail_flush_at = 1;
    const LoadRecord r = load_with(test_module(), path);
    EXPECT_EQ(r.status, STATUS_OK);
    EXPECT_EQ(faults().flushes, 0);
}

// A read that stops after n bytes is the same, to the loader, as a file of n bytes.
TEST(LoadFaults, ReadsThatStopAfterAnyByteGiveTheStatusOfACutFile) {
    size_t points = 0;
    for (const SampleFile& s : own_samples()) {
        const std::string path = write_sample(s);
        reset_faults();
        const LoadRecord whole = load_with(test_module(), path);
        for (size_t n = 0; n <= s.bytes.size(); ++n, ++points) {
            reset_faults().read_budget = int64_t(n);
            const LoadRecord r = load_with(test_module(), path);
            const std::string wrong = cut_mismatch(r, file_end_of(s, n), whole, s.bytes, *s.layout, s.data_start());
            ASSERT_EQ(wrong, "") << s.name << " reads stopped after " << n << " bytes";
            ASSERT_EQ(faults().live_allocations, 0) << s.name << " reads stopped after " << n << " bytes";
        }
    }
    std::printf("[ faults ] %zu read-failure points of loads\n", points);
}

// The loader asks the file for the header and the top-level surface (palette
// included) and for nothing behind them, such as mipmaps: a reader of a pipe
// or a socket must not wait for bytes, nor take bytes, that it does not use.
TEST(LoadFaults, ReadsAskForNothingBehindTheTopLevelSurface) {
    const std::vector<unsigned char> mipmaps(90000, 0x5a);  // more than any read-ahead
    for (const SampleFile& s : own_samples()) {
        std::vector<unsigned char> bytes = s.bytes;
        bytes.insert(bytes.end(), mipmaps.begin(), mipmaps.end());
        const std::string path = scratch_path(s.name + "_mipmaps.dds");
        write_file_bytes(path, bytes);
        const int64_t& asked = reset_faults().bytes_read;
        const LoadRecord r = load_with(test_module(), path);
        EXPECT_EQ(r.status, STATUS_OK) << s.name;
        EXPECT_EQ(asked, int64_t(s.bytes.size())) << s.name;
    }
}

// A save whose rows come out of order, so that it writes, seeks and converts.
struct SaveCase {
    int32_t kind;
    std::vector<uint8_t> row(int32_t r) const {
        std::vector<uint8_t> pixels(3 * size_t(kind_bytes_per_pixel[kind]));
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13 + size_t(r) * 7 + 1);
        return pixels;
    }
};

struct SaveRun {
    SaveRecord record;
    std::vector<int32_t> results;  // of every put_row, then of finish(0)
    std::vector<unsigned char> file;
};

SaveRun run_save(const SaveCase& c, const std::string& path) {
    SaveRun run;
    run.record = save_with(test_module(), path, c.kind, [&](ImageSink& sink) {
        sink_set_size(sink, 3, 4);
        const uint8_t entry[4] = {10, 20, 30, 40};
        for (uint32_t i = 0; i < 4; ++i) sink_set_palette_entry(sink, i * 60, entry);
        for (int32_t r : {2, 0, 3, 1}) run.results.push_back(sink_put_row(sink, r, c.row(r).data()));
        run.results.push_back(sink_finish(sink, 0));
    });
    run.file = read_file_bytes(path);
    return run;
}

// Once a call fails, every later row and finish report the failure.
std::string latched_after_failure(const SaveRun& run) {
    bool failed = false;
    for (int32_t result : run.results) {
        if (failed && result != STATUS_FAILED) return "a result after the failure is " + std::to_string(result);
        failed = failed || result == STATUS_FAILED;
        if (result != STATUS_OK && result != STATUS_FAILED) return "result " + std::to_string(result);
    }
    if (!failed) return "no call reported the failure";
    if (run.record.status != STATUS_FAILED) return "job status " + std::to_string(run.record.status);
    return "";
}

class SaveFaults : public ::testing::TestWithParam<int32_t> {};

TEST_P(SaveFaults, EveryWriteSeekAndAllocationFailureLatches) {
    const SaveCase c{GetParam()};
    const std::string path = scratch_path("save.dds");
    fault_injection::Control& control = reset_faults();
    const SaveRun good = run_save(c, path);
    ASSERT_EQ(good.record.status, STATUS_OK);
    const fault_injection::Control counts = control;
    EXPECT_GE(counts.writes, 5) << "header and four rows at least";
    EXPECT_GE(counts.seeks, 1) << "rows out of order are placed by seeking";
    EXPECT_EQ(counts.live_allocations, 0);

    size_t writes = 0, seeks = 0, allocations = 0;
    for (int64_t n = 1; n <= counts.writes; ++n, ++writes) {
        reset_faults().fail_write_at = n;
        const SaveRun run = run_save(c, path);
        EXPECT_EQ(latched_after_failure(run), "") << "write " << n;
        EXPECT_EQ(faults().writes, n) << "write " << n << ": nothing is written after a failed write";
        EXPECT_LE(run.file.size(), good.file.size()) << "write " << n;
        EXPECT_EQ(faults().live_allocations, 0) << "write " << n;
    }
    for (int64_t n = 1; n <= counts.seeks; ++n, ++seeks) {
        reset_faults().fail_seek_at = n;
        const SaveRun run = run_save(c, path);
        EXPECT_EQ(latched_after_failure(run), "") << "seek " << n;
        EXPECT_EQ(faults().seeks, n) << "seek " << n << ": no seek after a failed seek";
        EXPECT_EQ(faults().live_allocations, 0) << "seek " << n;
    }
    // An allocation the save can do without (a larger stream buffer) may fail
    // quietly, but then the file must come out the same.
    for (int64_t n = 1; n <= counts.allocations; ++n, ++allocations) {
        reset_faults().fail_allocation_at = n;
        const SaveRun run = run_save(c, path);
        if (run.record.status == STATUS_OK) {
            EXPECT_EQ(run.results, good.results) << "allocation " << n;
            EXPECT_EQ(run.file, good.file) << "allocation " << n;
        } else {
            EXPECT_EQ(latched_after_failure(run), "") << "allocation " << n;
        }
        EXPECT_EQ(faults().live_allocations, 0) << "allocation " << n;
    }
    std::printf("[ faults ] kind %d: %zu write, %zu seek, %zu allocation failure points\n", c.kind, writes, seeks,
                allocations);
}

// The last rows may sit in the stream's buffer until the file is closed; a
// disk found full then must not be reported as a complete file.
TEST_P(SaveFaults, ADiskFoundFullWhenTheFileIsClosedFailsTheSave) {
    reset_faults().fail_flush_at = 1;
    const SaveRun run = run_save(SaveCase{GetParam()}, scratch_path("save.dds"));
    EXPECT_EQ(faults().flushes, 1);
    EXPECT_EQ(run.record.status, STATUS_FAILED);
    EXPECT_EQ(faults().live_allocations, 0);
}

TEST_P(SaveFaults, AFailedOpenFailsWithoutCallingTheHost) {
    reset_faults().fail_open_at = 1;
    const SaveRun run = run_save(SaveCase{GetParam()}, scratch_path("save.dds"));
    EXPECT_EQ(run.record.status, STATUS_FAILED);
    EXPECT_EQ(run.record.export_calls, 0);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, SaveFaults, ::testing::Range(0, IMAGE_KIND_COUNT));

}  // namespace
