// Loads and saves under every legal floating-point state a host may run in,
// on every instruction-set path: other rounding directions, flush-to-zero,
// denormals-are-zero, exceptions unmasked. Each gives the bytes of the
// default state without a trap, and the host finds its own MXCSR, flags and
// all, in every callback and after every call.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/kernels/row_rules.h"
#include "tests/simd/simd_paths.h"
#include "tests/support/dds_builder.h"
#include "tests/support/test_env.h"
#include "tools/file_format/file_layouts.h"
#include "tools/host/host_jobs.h"
#include "tools/host/seeded_random.h"

namespace {

constexpr uint32_t DEFAULT_MXCSR = 0x1f80;  // round to nearest, every exception masked
constexpr uint32_t INVALID = 0x80, DENORMAL = 0x100, ZERO_DIVIDE = 0x200, OVERFLOW_ = 0x400, UNDERFLOW = 0x800,
                   PRECISION = 0x1000;
constexpr uint32_t DAZ = 0x40, FTZ = 0x8000, ROUND_DOWN = 0x2000, ROUND_UP = 0x4000, ROUND_TO_ZERO = 0x6000;

struct HostState {
    const char* name;
    uint32_t mxcsr;
};

const HostState HOST_STATES[] = {
    {"round toward zero", DEFAULT_MXCSR | ROUND_TO_ZERO},
    {"round up", DEFAULT_MXCSR | ROUND_UP},
    {"round down", DEFAULT_MXCSR | ROUND_DOWN},
    {"flush to zero", DEFAULT_MXCSR | FTZ},
    {"denormals are zero", DEFAULT_MXCSR | DAZ},
    {"invalid, zero-divide, overflow and denormal unmasked",
     DEFAULT_MXCSR & ~(INVALID | ZERO_DIVIDE | OVERFLOW_ | DENORMAL)},
    {"every exception unmasked, flags raised, round down, FTZ and DAZ",
     (ROUND_DOWN | FTZ | DAZ | 0x3f) & ~(INVALID | DENORMAL | ZERO_DIVIDE | OVERFLOW_ | UNDERFLOW | PRECISION)},
};

// Runs `call` with the host in `state`; counts the callbacks that found
// another MXCSR, and whether the call left another one.
struct StateCheck {
    uint32_t state;
    int wrong_in_callbacks = 0;
    uint32_t after = 0;

    void in_callback() {
        if (_mm_getcsr() != state) ++wrong_in_callbacks;
    }
    template <typename Call>
    auto run(Call call) {
        _mm_setcsr(state);
        auto result = call();
        after = _mm_getcsr();
        _mm_setcsr(DEFAULT_MXCSR);
        return result;
    }
};

bool produces_floats(const file_format::FileLayout& layout) {
    return layout.kind == KIND_MONO_F32 || layout.kind == KIND_RGB_F32 || layout.kind == KIND_RGBA_F32;
}

// Row 0: every 16-bit value in each 16-bit channel, every 10-bit value in
// each 10-bit field; row 1: random bytes. Widths that leave a scalar tail
// of a few pixels behind every vector path's steps.
std::string file_of_every_value(const file_format::FileLayout& layout, uint32_t width) {
    std::vector<unsigned char> pixels(size_t(width) * 2 * layout.file_bytes);
    const bool ten_bit = layout.masks[1] == 0x000ffc00;
    for (uint32_t x = 0; x < width; ++x)
        row_rules::every_value_pixel(pixels.data() + size_t(x) * layout.file_bytes, x, layout.file_bytes, ten_bit);
    uint64_t seed = width;
    for (size_t i = size_t(width) * layout.file_bytes; i < pixels.size(); ++i) pixels[i] = uint8_t(next_random(seed));
    DdsBuilder file = DdsBuilder::of_layout(layout, width, 2);
    file.bytes.resize(file_format::FILE_HEADER_BYTES + pixels.size());
    std::memcpy(file.bytes.data() + file_format::FILE_HEADER_BYTES, pixels.data(), pixels.size());
    return file.write(std::string(layout.name) + ".dds");
}

TEST(HostFloatState, LoadsOfEveryFloatLayoutGiveTheDefaultBytes) {
    on_every_path([] {
        for (const file_format::FileLayout& layout : file_format::file_layouts()) {
            if (!produces_floats(layout)) continue;
            for (uint32_t width : {65541u, 65543u}) {
                const std::string path = file_of_every_value(layout, width);
                const LoadRecord want = load_with(test_module(), path);
                ASSERT_EQ(want.status, STATUS_OK) << layout.name;
                for (const HostState& host : HOST_STATES) {
                    StateCheck check{host.mxcsr};
                    LoadOptions options;
                    options.on_call = [&check](HostCall) { check.in_callback(); };
                    const LoadRecord got = check.run([&] { return load_with(test_module(), path, options); });
                    ASSERT_EQ(got.status, STATUS_OK) << layout.name << ", " << host.name;
                    EXPECT_EQ(check.wrong_in_callbacks, 0) << layout.name << ", " << host.name;
                    EXPECT_EQ(check.after, host.mxcsr) << layout.name << ", " << host.name;
                    ASSERT_TRUE(got.pixels == want.pixels) << layout.name << " width " << width << ", " << host.name;
                }
            }
        }
    });
}

// A signalling-NaN half and its neighbours load under an unmasked invalid
// operation as they do by default: 131008.0 with the half's sign.
TEST(HostFloatState, SignallingNanHalvesLoadUnderUnmaskedInvalid) {
    on_every_path([] {
        for (const char* name : {"R16F", "G16R16F", "A16B16G16R16F"}) {
            const file_format::FileLayout& layout = file_format::layout_named(name);
            DdsBuilder file = DdsBuilder::of_layout(layout, 16, 1);
            const uint32_t channels = layout.file_bytes / 2;
            for (uint32_t i = 0; i < 16 * channels; ++i) file.append_u16(i % 2 ? 0xfc01 : 0x7c01);
            const std::string path = file.write();
            StateCheck check{DEFAULT_MXCSR & ~INVALID};
            const LoadRecord got = check.run([&] { return load_with(test_module(), path); });
            ASSERT_EQ(got.status, STATUS_OK) << name;
            EXPECT_EQ(check.after, check.state) << name;
            const uint32_t host_channels = uint32_t(got.row_bytes() / 4 / 16);
            for (uint32_t i = 0; i < 16 * host_channels; ++i) {
                float value;
                std::memcpy(&value, got.pixels.data() + 4 * i, 4);
                const uint32_t channel = i % host_channels, pixel = i / host_channels;
                const bool absent = channel >= channels;  // G16R16F's blue
                const uint32_t half_index = pixel * channels + channel;
                const float want = absent ? 0.0f : (half_index % 2 ? -131008.0f : 131008.0f);
                ASSERT_EQ(value, want) << name << " value " << i;
            }
        }
    });
}

// Rows of random bytes (floats of every kind: NaNs, denormals, infinities)
// saved in every kind under every state give the default state's file.
TEST(HostFloatState, SavesOfEveryKindGiveTheDefaultFile) {
    constexpr uint32_t WIDTH = 67, HEIGHT = 3;
    on_every_path([] {
        for (int32_t kind = 0; kind < IMAGE_KIND_COUNT; ++kind) {
            const size_t row_bytes = size_t(WIDTH) * kind_bytes_per_pixel[kind];
            std::vector<uint8_t> rows(row_bytes * HEIGHT);
            uint64_t seed = uint64_t(kind) + 1;
            for (uint8_t& b : rows) b = uint8_t(next_random(seed));
            const auto save = [&](StateCheck* check) {
                const std::string path = scratch_path("state_save.dds");
                const auto seen = [check] {
                    if (check) check->in_callback();
                };
                const ExportScript script = [&](ImageSink& sink) {
                    seen();
                    sink_set_size(sink, WIDTH, HEIGHT);
                    seen();
                    for (uint32_t i = 0; kind == KIND_INDEXED8 && i < 256; ++i) {
                        sink_set_palette_entry(sink, i, rows.data() + 4 * (i % 50));
                        seen();
                    }
                    for (uint32_t y = 0; y < HEIGHT; ++y) {
                        sink_put_row(sink, int32_t(HEIGHT - 1 - y), rows.data() + row_bytes * (HEIGHT - 1 - y));
                        seen();
                    }
                    sink_finish(sink, STATUS_OK);
                    seen();
                };
                const SaveRecord record = check
                                              ? check->run([&] { return save_with(test_module(), path, kind, script); })
                                              : save_with(test_module(), path, kind, script);
                EXPECT_EQ(record.status, STATUS_OK) << "kind " << kind;
                return read_file_bytes(path);
            };
            const std::vector<unsigned char> want = save(nullptr);
            for (const HostState& host : HOST_STATES) {
                StateCheck check{host.mxcsr};
                const std::vector<unsigned char> got = save(&check);
                EXPECT_EQ(check.wrong_in_callbacks, 0) << "kind " << kind << ", " << host.name;
                EXPECT_EQ(check.after, host.mxcsr) << "kind " << kind << ", " << host.name;
                ASSERT_TRUE(got == want) << "kind " << kind << ", " << host.name;
            }
        }
    });
}

}  // namespace
