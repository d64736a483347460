// Saving a file larger than 4 GiB: every row lands at its own 64-bit offset,
// whatever the order the rows arrive in. Writes about 5 GB, so it runs only
// when QV_DDS_LARGE_FILE_TESTS is set (see docs/building-and-testing.md).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

namespace {

constexpr uint32_t WIDTH = 65536;  // RGBA_F32: 1 MiB a row
constexpr uint64_t ROW_BYTES = uint64_t(WIDTH) * 16;
constexpr uint32_t HEIGHT = 5002;
constexpr int32_t ROWS[] = {5000, 4500, 4096, 4095, 404, 5001, 4097};  // across the 4 GiB mark

// Each 32-bit word of row r tells the row and its place in it.
std::vector<uint32_t> row_pixels(int32_t r) {
    std::vector<uint32_t> words(ROW_BYTES / 4);
    for (size_t i = 0; i < words.size(); ++i) words[i] = uint32_t(r) << 20 | uint32_t(i);
    return words;
}

}  // namespace

TEST(LargeSave, RowsPastFourGiBLandAtTheirOffsets) {
    if (std::getenv("QV_DDS_LARGE_FILE_TESTS") == nullptr) GTEST_SKIP() << "set QV_DDS_LARGE_FILE_TESTS to run";
    const std::string path = scratch_path("large.dds");
    struct RemoveOnExit {
        const std::string& path;
        ~RemoveOnExit() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } remove_on_exit{path};
    const SaveRecord saved = save_with(test_module(), path, KIND_RGBA_F32, [](ImageSink& sink) {
        sink_set_size(sink, WIDTH, HEIGHT);
        for (int32_t r : ROWS) ASSERT_EQ(sink_put_row(sink, r, row_pixels(r).data()), 0) << "row " << r;
        ASSERT_EQ(sink_finish(sink, 0), 0);
    });
    EXPECT_EQ(saved.status, STATUS_OK);

    std::error_code ignored;
    EXPECT_EQ(std::filesystem::file_size(path, ignored), 128 + HEIGHT * ROW_BYTES);
    std::ifstream file(path, std::ios::binary);
    std::vector<uint32_t> row(ROW_BYTES / 4);
    for (int32_t r : ROWS) {
        file.seekg(std::streamoff(128 + uint64_t(r) * ROW_BYTES));
        file.read(reinterpret_cast<char*>(row.data()), std::streamsize(ROW_BYTES));
        ASSERT_TRUE(file.good()) << "row " << r;
        EXPECT_TRUE(row == row_pixels(r)) << "row " << r << " is not at offset 128 + " << r << " MiB";
    }
}
