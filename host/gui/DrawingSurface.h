// What the host paints a drawing module into: a transparent ARGB image the size of the module's
// area. Its device context, handed to the module's Paint, is a cairo_t* on this image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#if !defined(_WIN32)
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
#endif

namespace plughost::gui {

struct Argb {
    uint8_t a;
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

// A premultiplied 0xAARRGGBB word (both platforms' image layout) with its colour components
// un-premultiplied, rounded to nearest; all zero where alpha is 0.
inline Argb unpremultiplied(uint32_t word) {
    const uint32_t a = word >> 24;
    if (a == 0) {
        return {0, 0, 0, 0};
    }
    const auto component = [a](uint32_t c) {
        return static_cast<uint8_t>(std::min<uint32_t>((c * 255 + a / 2) / a, 255));
    };
    return {static_cast<uint8_t>(a), component((word >> 16) & 0xFF), component((word >> 8) & 0xFF),
            component(word & 0xFF)};
}

class DrawingSurface {
public:
    // A fully transparent image; sizes below 1 are taken as 1.
    DrawingSurface(int32_t width, int32_t height);
    ~DrawingSurface();
    DrawingSurface(const DrawingSurface&) = delete;
    DrawingSurface& operator=(const DrawingSurface&) = delete;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // The device context for Paint. Origin at the image's top left, one unit per pixel.
    void* deviceContext() const { return context_; }
    // False once something drawn put the context into an error state (a module must never).
    bool contextHealthy() const;

    // One pixel, colour components un-premultiplied (0 where alpha is 0). Outside: all zero.
    Argb pixel(int32_t x, int32_t y) const;

    // Writes the image as PNG; on failure returns false with one line in error.
    bool writePng(const std::string& path, std::string& error) const;

private:
    int32_t width_;
    int32_t height_;
#if defined(_WIN32)
    // Windows: a top-down 32-bit DIB section selected into a memory DC (see win32/).
    void* bitmap_;   // HBITMAP
    void* previous_; // the DC's bitmap before ours
    uint32_t* bits_; // premultiplied 0xAARRGGBB words, row by row
    void* context_;  // HDC
#else
    cairo_surface_t* surface_;
    cairo_t* context_;
#endif
};

} // namespace plughost::gui
