// Anti-aliased outline drawing into the device context the host hands to Paint (Windows: an HDC
// drawn with GDI+; Linux: a cairo_t*). Coordinates are the host's device pixels, with whole
// numbers at pixel centres; angles are degrees, clockwise from the positive x axis (y points
// down). A Graphics and a Pen live for one Paint: nothing is cached between paints.
#pragma once

#include <cstdint>

namespace plugkit {

struct PointF {
    float x;
    float y;
};

// A solid pen: colour 0xAARRGGBB and width in device pixels (0 draws one pixel wide). A pen with a
// negative or non-finite width draws nothing.
class Pen {
public:
    Pen(uint32_t argb, float width);
    ~Pen();
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;

    uint32_t colour() const { return argb_; }
    float width() const { return width_; }
    void* native() const { return native_; }

private:
    uint32_t argb_;
    float width_;
    void* native_ = nullptr; // the system's pen where it has one
};

// Anti-aliased drawing on a device context. Leaves the context's own settings as it found them.
// Calls on a context that cannot be drawn on, or with non-finite geometry, draw nothing.
class Graphics {
public:
    explicit Graphics(void* deviceContext);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Part of the ellipse inscribed in the box (x, y, width, height). The angles name points on
    // the ellipse as seen from its centre; a sweep of 360 or more (either sign) is the whole
    // ellipse. A box without area draws nothing.
    void drawArc(const Pen& pen, float x, float y, float width, float height, float startDegrees,
                 float sweepDegrees);
    // The closed outline through count points.
    void drawPolygon(const Pen& pen, const PointF* points, int32_t count);

private:
    void* native_ = nullptr;
};

} // namespace plugkit
