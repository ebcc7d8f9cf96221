// The render's picture from inside (host/render/output/Plot): clipped stretches are marked where
// they happen and nowhere else, and the recorder's memory stays bounded by the picture however
// long the song.
#include "host/render/output/Plot.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

using plughost::render::output::PlotRecorder;

constexpr int kRate = 44100;

// Columns of the picture's top rows that hold the clip marker's red.
std::vector<int> redColumns(const std::string& png, int row) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    std::vector<int> columns;
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const int width = cairo_image_surface_get_width(image);
    for (int x = 0; x < width; ++x) {
        const uint32_t pixel = reinterpret_cast<const uint32_t*>(data + row * stride)[x];
        const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        if (r > 200 && g < 80 && b < 80) {
            columns.push_back(x);
        }
    }
    cairo_surface_destroy(image);
    return columns;
}

TEST(Plot, ClippedStretchesAreMarkedWhereTheyHappen) {
    // 2 s of a quiet tone, with 0.1 s over full scale on the left channel from 1.0 s.
    std::vector<float> song(2 * 2 * kRate);
    for (size_t i = 0; i < song.size() / 2; ++i) {
        const float tone = 0.3f * float(std::sin(double(i) * 0.05));
        const bool over = i >= size_t(kRate) && i < size_t(kRate + kRate / 10);
        song[2 * i] = over ? 1.5f * tone / 0.3f : tone;
        song[2 * i + 1] = tone;
    }
    PlotRecorder plot(kRate);
    for (size_t at = 0; at < song.size(); at += 2 * 128) {
        plot.add(std::span<const float>(song).subspan(at, std::min<size_t>(256, song.size() - at)));
    }
    const std::string png =
        (std::filesystem::temp_directory_path() / ("plot_" + std::to_string(::getpid()) + ".png"))
            .string();
    FILE* out = std::fopen(png.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::string error;
    ASSERT_TRUE(plot.write(fileno(out), error)) << error;
    std::fclose(out);

    // The marker sits in the first rows of the left panel, over 1.0 s to 1.1 s of the 2 s: the
    // middle twentieth of the wave's columns. The right panel has none.
    const auto left = redColumns(png, 12);
    ASSERT_FALSE(left.empty());
    const int first = left.front(), last = left.back();
    const int panelLeft = 64, columns = 1200 - 64 - 90;
    EXPECT_NEAR(first, panelLeft + columns / 2, 4);
    EXPECT_NEAR(last, panelLeft + columns * 11 / 20, 4);
    EXPECT_EQ(int(left.size()), last - first + 1); // one stretch
    EXPECT_TRUE(redColumns(png, 10 + 150 + 12 + 2).empty());
    std::filesystem::remove(png);
}

TEST(Plot, MemoryIsBoundedByThePictureNotTheSong) {
    PlotRecorder plot(kRate);
    const std::vector<float> block(2 * 4096, 0.25f);
    const int64_t tenMinutes = int64_t(600) * kRate;
    for (int64_t n = 0; n < tenMinutes; n += 4096) {
        plot.add(block);
    }
    EXPECT_GE(plot.frames(), tenMinutes);
    EXPECT_LE(plot.summaryCount(), PlotRecorder::maxSummaries());
    EXPECT_GE(plot.summaryCount(), PlotRecorder::maxSummaries() / 2);
    // Each summary covers a power of two of frames, enough to hold the song in the bound.
    EXPECT_GE(plot.framesPerSummary() * int64_t(PlotRecorder::maxSummaries()), plot.frames());
}

} // namespace
