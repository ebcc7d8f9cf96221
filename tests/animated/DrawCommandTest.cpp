// `plughost draw` end to end: the command runs the module's ticks and writes a PNG of the arc.
#include "tests/support/BuiltPlugins.h"
#include "tests/support/RunPlughost.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Png {
    explicit Png(const std::string& path)
        : surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Png() { cairo_surface_destroy(surface); }
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    // Premultiplied 0xAARRGGBB.
    uint32_t at(int x, int y) const {
        cairo_surface_flush(surface);
        const unsigned char* row =
            cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    cairo_surface_t* surface;
};

// Runs `plughost draw ARGS` and returns its exit status (-1 when it did not exit normally).
int draw(std::vector<std::string> args) {
    args.insert(args.begin(), "draw");
    return testsupport::runPlughost(args).exitCode;
}

TEST(DrawCommand, WritesTheArcOnATransparentBackground) {
    const std::string out = testing::TempDir() + "draw_arc.png";
    std::remove(out.c_str());
    ASSERT_EQ(draw({testsupport::shippedPluginPath("qoguitools"), "SE Test Transparency", "--pins",
                    "0=20,1=0.25,2=0.9,100=4,101=255,102=64,103=0", "--size", "100x100", "--ticks",
                    "3", "-o", out}),
              0);
    const Png png(out);
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(cairo_image_surface_get_width(png.surface), 100);
    EXPECT_EQ(cairo_image_surface_get_height(png.surface), 100);
    // Start 70 - 230 = -160 degrees, sweep 210 (the end clamped to 280 on the scale): the arc
    // passes through the top (-90) but not the bottom (90).
    EXPECT_EQ(png.at(50, 4), 0xFFFF4000u);
    EXPECT_EQ(png.at(50, 95), 0u);
    EXPECT_EQ(png.at(0, 0), 0u);
    EXPECT_EQ(png.at(50, 50), 0u);
}

TEST(DrawCommand, RefusesBadArguments) {
    const std::string plugin = testsupport::shippedPluginPath("qoguitools");
    const std::string out = testing::TempDir() + "draw_bad.png";
    const std::string module = "SE Test Transparency";
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{plugin, module, "--pins", "0=x"}, 2},     // not a float
        {{plugin, module, "--pins", "55=1"}, 2},    // no such pin
        {{plugin, module, "--pins", "101=1.5"}, 2}, // not an int
        {{plugin, module, "--size", "0x5"}, 2},
        {{plugin, module, "--ticks", "-1"}, 2},
        {{plugin, "No Such Module"}, 1},
        {{"/nonexistent/qoguitools.so", module}, 1},
        // Too few ticks within the bound: the picture is written, the run reports failure.
        {{plugin, module, "--pins", "0=1", "--ticks", "5", "--timeout", "50"}, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", out});
        EXPECT_EQ(draw(args), c.status) << ::testing::PrintToString(c.args);
    }
}

} // namespace
