// The load time a host reports for the module (ddshost's info, load and
// gallery) is the module's own: the loader's call less the time the host's
// functions took inside it, so a slow host does not make the module look slow.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/dds_builder.h"
#include "tests/support/pixel_bytes.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

namespace {

constexpr double HOST_CALL_MILLISECONDS = 20;

TEST(LoadTime, LeavesOutWhatTheHostsFunctionsTook) {
    constexpr uint32_t HEIGHT = 8;
    const std::string path = DdsBuilder::with_masks(4, HEIGHT, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000)
                                 .append(Bytes(4 * 4 * HEIGHT, 0x5a))
                                 .write("timed.dds");
    LoadOptions options;
    options.clock_calls = true;
    // Every row costs the host far longer than the whole load costs the module.
    options.on_call = [](HostCall call) {
        if (call == HostCall::put_row)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(HOST_CALL_MILLISECONDS));
    };
    const LoadRecord r = load_with(test_module(), path, options);
    ASSERT_EQ(r.status, STATUS_OK);
    ASSERT_EQ(r.rows.size(), HEIGHT);
    EXPECT_GE(r.host_milliseconds, HEIGHT * HOST_CALL_MILLISECONDS);
    EXPECT_GE(r.entry_milliseconds, r.host_milliseconds);
    EXPECT_GE(r.module_milliseconds(), 0.0);
    EXPECT_LT(r.module_milliseconds(), HOST_CALL_MILLISECONDS);
}

}  // namespace
