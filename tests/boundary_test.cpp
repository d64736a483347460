// The module as a host first meets it: the descriptor, the module table, the
// init and fini functions, and the entries' refusal of unknown commands.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/support/dds_builder.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

namespace {

TEST(ModuleDescriptor, HoldsItsFixedValues) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(test_module().descriptor());
    const unsigned char head[16] = {0x94, 0x19, 0x12, 0x04, 3, 0, 0, 0, 0x00, 0x03, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes, head, sizeof head));
    const ModuleDescriptor& d = *test_module().descriptor();
    // The three pointers are only checked for null, since their values depend on where the module
    // is loaded.
    EXPECT_NE(d.init, nullptr);
    EXPECT_NE(d.fini, nullptr);
    EXPECT_NE(d.modules, nullptr);
}

// The header's check, as a host makes it: the module's descriptor passes,
// one with any of its four words changed, or none at all, does not.
TEST(ModuleDescriptor, PassesTheHeadersCheckAndOnlyItsOwnWordsDo) {
    const ModuleDescriptor& d = *test_module().descriptor();
    EXPECT_TRUE(module_descriptor_is_valid(&d));
    EXPECT_FALSE(module_descriptor_is_valid(nullptr));
    for (uint32_t ModuleDescriptor::*word :
         {&ModuleDescriptor::magic, &ModuleDescriptor::word1, &ModuleDescriptor::word2, &ModuleDescriptor::word3}) {
        ModuleDescriptor other = d;
        // Flipping the lowest bit gives a different word whatever the value was, 3 becoming 2 for
        // example. Each pass starts from a fresh copy, so exactly one word is wrong at a time and
        // a check that skipped any of the four would show.
        other.*word ^= 1u;
        EXPECT_FALSE(module_descriptor_is_valid(&other));
    }
}

TEST(ModuleDescriptor, TableHasLoaderThenSaverThenZeroRow) {
    const ModuleEntry* rows = test_module().descriptor()->modules;
    EXPECT_STREQ(rows[0].module_kind, "ImageLoader");
    EXPECT_STREQ(rows[0].module_name, "QV_DDSLoader");
    EXPECT_NE(rows[0].entry, nullptr);
    EXPECT_EQ(rows[0].reserved, 0u);
    EXPECT_STREQ(rows[1].module_kind, "ImageSaver");
    EXPECT_STREQ(rows[1].module_name, "QV_DDS(.dds)");
    EXPECT_NE(rows[1].entry, nullptr);
    EXPECT_NE(rows[0].entry, rows[1].entry);
    EXPECT_EQ(rows[1].reserved, 0u);
    const unsigned char zeros[32] = {};
    // The zero row ends the table: a host walking it has no count to go by. The comparison covers
    // 32 bytes from the start of the third row, so it relies on a row being at least that large.
    EXPECT_EQ(0, std::memcmp(&rows[2], zeros, sizeof zeros));
}

TEST(ModuleDescriptor, InitReturnsOneInAllBitsAndFiniChangesNothing) {
    const ModuleDescriptor& d = *test_module().descriptor();
    // Each round calls fini before init, so the first fini runs without this test having called
    // init, and later rounds show that init still answers the same after it.
    for (int i = 0; i < 3; ++i) {
        d.fini();
        EXPECT_EQ(d.init(), intptr_t(1));
    }
    // Entries still behave after fini.
    d.fini();
    // This test writes no such file. The entry still returns 0 because the command was handled;
    // the failure travels in the job's status.
    LoadRecord r = load_with(test_module(), scratch_path("missing.dds"));
    EXPECT_EQ(r.entry_result, 0);
    EXPECT_EQ(r.status, STATUS_READ_ERROR);
}

class UnhandledCommand : public ::testing::TestWithParam<int32_t> {};

TEST_P(UnhandledCommand, LoaderReturnsOneAndLeavesTheJobAlone) {
    // The file is a complete one-pixel image, so an entry that ignored the command would load it
    // and leave a status and events behind.
    const std::string path =
        DdsBuilder::with_masks(1, 1, 32, 0xff0000, 0xff00, 0xff, 0xff000000).append_u32(0x11223344).write();
    LoadOptions options;
    options.command = GetParam();
    // An arbitrary marker; any status the entry wrote would replace it.
    options.status_before = 4242;
    LoadRecord r = load_with(test_module(), path, options);
    EXPECT_EQ(r.entry_result, 1);
    EXPECT_EQ(r.status, 4242);
    EXPECT_TRUE(r.events.empty());
}

TEST_P(UnhandledCommand, SaverReturnsOneAndCreatesNoFile) {
    const std::string path = scratch_path("untouched.dds");
    SaveOptions options;
    options.command = GetParam();
    options.status_before = 4242;
    // The kind is valid, so the refusal can only come from the command. The saver opens its file
    // before it calls the export function, which is why a missing file and a zero call count are
    // both checked.
    SaveRecord r = save_with(test_module(), path, KIND_RGBA8, nullptr, options);
    EXPECT_EQ(r.entry_result, 1);
    EXPECT_EQ(r.status, 4242);
    EXPECT_EQ(r.export_calls, 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_P(UnhandledCommand, JobRecordIsNeitherReadNorWritten) {
    // A job full of garbage: an entry that looked at it would crash or change it.
    unsigned char job[64];
    std::memset(job, 0xA5, sizeof job);
    unsigned char before[64];
    std::memcpy(before, job, sizeof job);
    // The entries are called directly here, as the job helpers fill in a proper record of their
    // own.
    EXPECT_EQ(test_module().loader()(GetParam(), 0, job), 1);
    EXPECT_EQ(test_module().saver()(GetParam(), 0, job), 1);
    EXPECT_EQ(0, std::memcmp(job, before, sizeof job));
}

// Each value runs all three tests above, 15 cases in total. A value that becomes a handled command
// has to leave this list.
INSTANTIATE_TEST_SUITE_P(Commands, UnhandledCommand, ::testing::Values(0, 1, 4, -1, 0x7fffffff));

TEST(HandledCommand, BothReturnZeroWhateverTheOutcomeOrHostArg) {
    for (int32_t command : {CMD_RUN, CMD_RUN_TEXT}) {
        for (intptr_t host_arg : {intptr_t(0), intptr_t(-1), intptr_t(0x1234)}) {
            LoadOptions load;
            load.command = command;
            load.host_arg = host_arg;
            LoadRecord l = load_with(test_module(), scratch_path("absent.dds"), load);
            EXPECT_EQ(l.entry_result, 0);
            EXPECT_EQ(l.status, STATUS_READ_ERROR);

            SaveOptions save;
            save.command = command;
            save.host_arg = host_arg;
            // Kinds run from 0 to 6, so 7 is the first one outside. The saver fails such a job
            // before opening the file or calling the export function, so the null callback is
            // never reached.
            SaveRecord s = save_with(test_module(), scratch_path("x.dds"), 7, nullptr, save);
            EXPECT_EQ(s.entry_result, 0);
            EXPECT_EQ(s.status, STATUS_FAILED);
        }
    }
}

}  // namespace
