// Files saved from every kind but the indexed one load again with the same
// pixels; the three-float kind comes back with four floats, alpha 1.0.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/saved_file.h"
#include "tests/support/test_env.h"
#include "tools/host/host_jobs.h"

namespace {

constexpr uint32_t WIDTH = 5, HEIGHT = 3;

struct RoundTrip {
    int32_t saved_kind;
    int32_t loaded_kind;
};

const RoundTrip ROUND_TRIPS[] = {
    {KIND_RGB8, KIND_RGB8},          // via D3DFMT_R8G8B8
    {KIND_MONO8, KIND_MONO8},        // via D3DFMT_A8
    {KIND_MONO_F32, KIND_MONO_F32},  // via D3DFMT_R32F
    {KIND_RGB_F32, KIND_RGBA_F32},   // via D3DFMT_A32B32G32R32F
    {KIND_RGBA8, KIND_RGBA8},        // via D3DFMT_A8R8G8B8
    {KIND_RGBA_F32, KIND_RGBA_F32},  // via D3DFMT_A32B32G32R32F
};

// Byte patterns that cover every byte value; as floats they include
// negatives, infinities and NaNs, which must pass bit for bit.
Bytes host_image(int32_t kind) {
    Bytes image(size_t(WIDTH) * HEIGHT * kind_bytes_per_pixel[kind]);
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 73 + 11);
    return image;
}

Bytes with_opaque_alpha(const Bytes& rgb_floats) {
    Bytes rgba;
    for (size_t i = 0; i < rgb_floats.size(); i += 12) {
        rgba.insert(rgba.end(), rgb_floats.begin() + long(i), rgb_floats.begin() + long(i) + 12);
        rgba.insert(rgba.end(), {0x00, 0x00, 0x80, 0x3f});
    }
    return rgba;
}

TEST(SaveRoundTrip, SavedFilesLoadWithTheSamePixels) {
    for (const RoundTrip& t : ROUND_TRIPS) {
        SCOPED_TRACE("kind " + std::to_string(t.saved_kind));
        const Bytes image = host_image(t.saved_kind);
        const size_t host_row = size_t(WIDTH) * kind_bytes_per_pixel[t.saved_kind];
        const std::string path = scratch_path("round_trip.dds");
        SaveRecord saved = save_with(test_module(), path, t.saved_kind, [&](ImageSink& sink) {
            sink_set_size(sink, WIDTH, HEIGHT);
            for (uint32_t y = 0; y < HEIGHT; ++y) sink_put_row(sink, int32_t(y), image.data() + y * host_row);
        });
        ASSERT_EQ(saved.status, STATUS_OK);

        LoadRecord loaded = load_with(test_module(), path);
        EXPECT_EQ(loaded.status, STATUS_OK);
        EXPECT_EQ(loaded.violation, "");
        EXPECT_EQ(loaded.kind, t.loaded_kind);
        EXPECT_EQ(loaded.width, WIDTH);
        EXPECT_EQ(loaded.height, HEIGHT);
        EXPECT_EQ(loaded.pixels, t.saved_kind == KIND_RGB_F32 ? with_opaque_alpha(image) : image);
    }
}

}  // namespace
