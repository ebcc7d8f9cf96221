/*
 * Wraps a cairo ARGB32 image surface and its drawing context. The constructor creates and clears
 * both, and the destructor frees them. The readers flush pending drawing before touching the
 * image's memory or writing it out.
 */
#include "host/gui/DrawingSurface.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace plughost::gui {

DrawingSurface::DrawingSurface(int32_t width, int32_t height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_)),
      context_(cairo_create(surface_)) {
    // A new image surface is already cleared to transparent; say so anyway, the test relies on it.
    cairo_save(context_);
    // Inside save/restore, so the module's Paint starts with cairo's default operator, not CLEAR.
    cairo_set_operator(context_, CAIRO_OPERATOR_CLEAR);
    cairo_paint(context_);
    cairo_restore(context_);
}

DrawingSurface::~DrawingSurface() {
    cairo_destroy(context_);
    cairo_surface_destroy(surface_);
}

bool DrawingSurface::contextHealthy() const {
    return cairo_status(context_) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
}

Argb DrawingSurface::pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ ||
        cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        return {0, 0, 0, 0};
    }
    // Flushing makes drawing that cairo still holds reach the memory read below; rows are stride
    // bytes apart, which can exceed width times 4.
    cairo_surface_flush(surface_);
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    uint32_t word = 0;
    std::memcpy(&word, row + x * 4, 4); // native-endian premultiplied 0xAARRGGBB
    // For example, 0x80400000 gives alpha 128 and red (64*255+64)/128 = 128.
    return unpremultiplied(word);
}

bool DrawingSurface::writePng(const std::string& path, std::string& error) const {
    cairo_surface_flush(surface_);
    const cairo_status_t status = cairo_surface_write_to_png(surface_, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        error = path + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

} // namespace plughost::gui
