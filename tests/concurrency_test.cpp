// Hosts open thumbnails on several threads at once: loads and saves of
// different files on many threads at once must give what the same work gives
// done one at a time, the module keeps no state that one call could disturb in
// another. Every layout, whole and cut short, with both commands. Run under
// ThreadSanitizer by the tsan preset.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/sample_files.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

using namespace file_format;

namespace {

// One load to repeat. The list is complete before the threads start and is only read by them, so
// it needs no lock.
struct LoadWork {
    std::string name, path;
    int32_t command;
};

// Everything a host sees of one load.
std::string outcome(const LoadRecord& r) {
    // The record is flattened into one string, so a single comparison covers every field and the
    // order of the host calls.
    std::string s = std::to_string(r.entry_result) + "/" + std::to_string(r.status) + "/" + std::to_string(r.kind) +
                    "/" + std::to_string(r.width) + "x" + std::to_string(r.height) + "/" + r.violation + "/";
    for (const HostEvent& e : r.events)
        s += std::to_string(int(e.call)) + ":" + std::to_string(e.first) + ":" + std::to_string(e.second) + ",";
    for (const std::string& text : r.attribute_texts) s += text + ",";
    for (uintptr_t value : r.attribute_values) s += std::to_string(value) + ",";
    // std::to_string keeps six decimals, so a smaller difference between two numbers would not
    // show here.
    for (double number : r.attribute_numbers) s += std::to_string(number) + ",";
    // The length is passed explicitly because pixel data may contain zero bytes.
    s.append(reinterpret_cast<const char*>(r.pixels.data()), r.pixels.size());
    for (const auto& entry : r.palette) s.append(reinterpret_cast<const char*>(entry.data()), 4);
    return s;
}

std::vector<unsigned char> save_sample(int32_t kind, uint32_t seed, const std::string& path) {
    constexpr uint32_t width = 7, height = 9;
    const size_t row_bytes = width * size_t(kind_bytes_per_pixel[kind]);
    save_with(test_module(), path, kind, [&](ImageSink& sink) {
        sink_set_size(sink, width, height);
        // Sets 52 entries, 0 to 255 in steps of 5. The others keep what the saver gives entries
        // that are never set, so those defaults are compared too.
        for (uint32_t i = 0; i < 256; i += 5) {
            const uint8_t entry[4] = {uint8_t(i + seed), uint8_t(i * 3), uint8_t(seed), 0};
            sink_set_palette_entry(sink, i, entry);
        }
        std::vector<uint8_t> row(row_bytes);
        // Names each of the nine rows once, out of order so that the saver has to place them. A
        // change of height needs a matching change here.
        for (int32_t r : {4, 0, 8, 1, 2, 3, 5, 6, 7}) {
            for (size_t i = 0; i < row_bytes; ++i) row[i] = uint8_t(i * 11 + size_t(r) * 3 + seed);
            sink_put_row(sink, r, row.data());
        }
    });
    // The saver closes its file before returning, so the bytes read here include everything it
    // buffered.
    return read_file_bytes(path);
}

TEST(Concurrency, LoadsAndSavesOnManyThreadsMatchTheSameWorkDoneSerially) {
    std::vector<LoadWork> loads;
    std::vector<SampleFile> samples = own_samples();
    for (const FileLayout& layout : file_layouts()) {
        samples.push_back(make_sample(layout, 61, 37, layout.shape == LayoutShape::palette ? 1024 : 0, 9, 5));
        // The same file ending halfway through its pixel data: a read error on every thread.
        SampleFile cut = samples.back();
        // Keeps everything before the pixel data and half of the rest: with data starting at 128
        // and 1000 bytes behind it, 628 remain.
        cut.bytes.resize(size_t(cut.data_start() + (cut.bytes.size() - cut.data_start()) / 2));
        // The name becomes the path, so without the suffix the cut file would overwrite the whole
        // one.
        cut.name += "_cut";
        samples.push_back(std::move(cut));
    }
    for (const SampleFile& s : samples) {
        const std::string path = scratch_path(s.name + ".dds");
        write_file_bytes(path, s.bytes);
        loads.push_back({s.name, path, CMD_RUN});
        loads.push_back({s.name + " (text)", path, CMD_RUN_TEXT});
    }
    // The serial results are the reference, at the same index as their load. They are not judged
    // here; the test only asks that the threads reproduce them.
    std::vector<std::string> serial_loads;
    for (const LoadWork& w : loads) {
        LoadOptions options;
        options.command = w.command;
        serial_loads.push_back(outcome(load_with(test_module(), w.path, options)));
    }
    // Indexed by kind. One path serves all kinds because each file is read back before the next
    // save replaces it.
    std::vector<std::vector<unsigned char>> serial_saves;
    for (int32_t kind = 0; kind < IMAGE_KIND_COUNT; ++kind)
        serial_saves.push_back(save_sample(kind, uint32_t(kind), scratch_path("serial.dds")));

    constexpr int threads = 8, rounds = 6;
    // One slot per thread, sized before any thread starts, so each thread writes only its own
    // string and no lock is needed.
    std::vector<std::string> errors(threads);
    std::vector<std::string> save_paths;
    // Each thread saves to its own path; with a shared one, threads would overwrite each other's
    // files and differ without any fault in the module.
    for (int t = 0; t < threads; ++t) save_paths.push_back(scratch_path("thread" + std::to_string(t) + ".dds"));
    std::atomic<int> ready{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            ++ready;
            while (ready.load() < threads) std::this_thread::yield();  // start together
            // A thread that has recorded an error finishes its round and then stops, so the
            // message kept is the last one from that round.
            for (int round = 0; round < rounds && errors[size_t(t)].empty(); ++round) {
                for (size_t i = 0; i < loads.size(); ++i) {
                    // Thread 3 begins at load 21, wrapping at the end of the list, so different
                    // files and layouts are in progress at the same moment.
                    const size_t k = (i + size_t(t) * 7) % loads.size();  // each thread in another order
                    LoadOptions options;
                    options.command = loads[k].command;
                    if (outcome(load_with(test_module(), loads[k].path, options)) != serial_loads[k])
                        errors[size_t(t)] = "load of " + loads[k].name + " differs";
                    if (i % 5 == 0) {
                        // Every fifth load is followed by a save, its kind shifted by thread: load
                        // 10 on thread 2 gives (2 + 2) % 7, kind 4. The seed must equal the kind,
                        // as in the serial saves, or the bytes would not match.
                        const int32_t kind = int32_t((i / 5 + size_t(t)) % IMAGE_KIND_COUNT);
                        if (save_sample(kind, uint32_t(kind), save_paths[size_t(t)]) != serial_saves[size_t(kind)])
                            errors[size_t(t)] = "save of kind " + std::to_string(kind) + " differs";
                    }
                }
            }
        });
    }
    // Joining first makes each thread's writes to its error string visible here, and keeps the
    // assertions on the main thread.
    for (std::thread& thread : pool) thread.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ(errors[size_t(t)], "") << "thread " << t;
}

}  // namespace
