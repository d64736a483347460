// Hosts open thumbnails on several threads at once: loads of different files
// on different threads must give exactly what the same loads give one by one.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/dds_builder.h"
#include "tests/support/pixel_bytes.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

namespace {

// Loads a set of generated files one by one, then loads them again from eight threads and expects
// the same results. Each load is reduced to an Outcome, which holds the parts of its record that
// must not depend on what other threads do. The serial outcomes are complete before the first
// thread starts and are only read after that, so the threads share them without a lock. Mismatches
// are collected per thread and judged after the join.
struct Outcome {
    int32_t status, kind;
    uint32_t width, height;
    std::vector<int32_t> rows;
    std::vector<uint8_t> pixels;
    std::string violation;

    // Compares member by member, so a field added to the struct is compared too, once outcome_of
    // fills it.
    bool operator==(const Outcome&) const = default;
};

// Fills the members by position, so this list must keep the order of their declarations.
Outcome outcome_of(const LoadRecord& r) { return {r.status, r.kind, r.width, r.height, r.rows, r.pixels, r.violation}; }

// A linear congruential generator whose product wraps at 32 bits. Only the top byte is used,
// because the low bits of such a generator repeat after short periods.
Bytes noise(size_t count, uint32_t seed) {
    Bytes out(count);
    for (uint8_t& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return out;
}

// Files of every pixel size and reader path, one of them cut short and one
// with a command that asks for text attributes.
std::vector<std::string> make_files() {
    constexpr uint32_t w = 67, h = 41;
    const size_t pixels = size_t(w) * h;
    return {
        write_dds(DdsBuilder::with_masks(w, h, 32, 0xff0000, 0xff00, 0xff, 0xff000000), noise(pixels * 4, 1)),
        write_dds(DdsBuilder::with_masks(w, h, 24, 0xff0000, 0xff00, 0xff, 0), noise(pixels * 3, 2)),
        write_dds(DdsBuilder::with_masks(w, h, 16, 0xf800, 0x7e0, 0x1f, 0), noise(pixels * 2, 3)),
        write_dds(DdsBuilder::with_masks(w, h, 16, 0xe0, 0x1c, 0x3, 0xff00), noise(pixels * 2, 4)),
        write_dds(DdsBuilder::with_masks(w, h, 8, 0xff, 0, 0, 0), noise(pixels, 5)),
        write_dds(DdsBuilder::with_masks(w, h, 32, 0x3ff, 0xffc00, 0x3ff00000, 0xc0000000), noise(pixels * 4, 6)),
        write_dds(DdsBuilder::with_fourcc(w, h, 113), noise(pixels * 8, 7)),
        write_dds(DdsBuilder::with_fourcc(w, h, 36), noise(pixels * 8, 8)),
        write_dds(DdsBuilder::with_fourcc(w, h, 115), noise(pixels * 8, 9)),
        write_dds(DdsBuilder::with_masks(w, h, 32, 0xffff, 0xffff0000, 0, 0), noise(pixels * 4 / 2, 10)),  // short
    };
}

TEST(LoadConcurrency, ParallelLoadsMatchSerialOnes) {
    const std::vector<std::string> files = make_files();
    std::vector<Outcome> serial;
    for (const std::string& f : files) serial.push_back(outcome_of(load_with(test_module(), f)));
    // Relies on the order in make_files: the last file holds 5494 of its 10988 pixel bytes.
    // Stopping here keeps the threads from being compared with a wrong baseline.
    ASSERT_EQ(serial.back().status, STATUS_READ_ERROR);
    ASSERT_EQ(serial.front().status, STATUS_OK);

    constexpr int threads = 8, rounds = 12;
    // Sized before the threads start and never resized, so each thread appends to its own element
    // without a lock.
    std::vector<std::vector<std::string>> mismatches(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                // Each thread walks the files from its own starting point.
                for (size_t i = 0; i < files.size(); ++i) {
                    // With ten files, the step of 3 gives the eight threads different starting
                    // files in a round: 0, 3, 6, 9, 2, 5, 8, 1.
                    const size_t f = (i + size_t(t) * 3 + size_t(round)) % files.size();
                    LoadOptions options;
                    // Both commands are held to the same serial outcome, so asking for text must
                    // not change the status, rows or pixels.
                    options.command = (t + round) % 2 ? CMD_RUN_TEXT : CMD_RUN;
                    if (!(outcome_of(load_with(test_module(), files[f], options)) == serial[f]))
                        mismatches[size_t(t)].push_back(files[f]);
                }
            }
        });
    }
    // The lists may be read only after the join, and destroying a thread that is still joinable
    // would end the program.
    for (std::thread& w : workers) w.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ(mismatches[size_t(t)], std::vector<std::string>{}) << "thread " << t;
}

}  // namespace
