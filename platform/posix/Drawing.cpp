// Linux drawing: the host's device context is a cairo_t*. Every call is bracketed by
// cairo_save/cairo_restore, and anything that would put the host's context into an error state
// (a scale by zero, a negative line width, non-finite numbers) is refused before it reaches Cairo,
// because a Cairo error sticks to the context for good.
#include "platform/Drawing.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace plugkit {
namespace {

constexpr double pi = 3.14159265358979323846;

cairo_t* contextOf(void* native) {
    return static_cast<cairo_t*>(native);
}

bool finite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The ellipse's own parameter for the point seen at `degrees` from its centre (half axes a, b),
// kept on the same turn as the angle so that sweeps stay monotonic.
double ellipseParameter(double degrees, double a, double b) {
    const double angle = degrees * pi / 180.0;
    double t = std::atan2(a * std::sin(angle), b * std::cos(angle));
    t += 2.0 * pi * std::round((angle - t) / (2.0 * pi));
    return t;
}

// Sets up the pen and strokes the current path. Whole-number coordinates name pixel centres
// (the 0.5 shift applied in begin), so a one-pixel pen at y = 10 covers exactly row 10.
void strokeWith(cairo_t* cr, const Pen& pen) {
    const uint32_t c = pen.colour();
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                          (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
    if (pen.width() == 0.0f) {
        cairo_identity_matrix(cr); // one device pixel, whatever the host's transform
        cairo_set_line_width(cr, 1.0);
    } else {
        cairo_set_line_width(cr, pen.width());
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 10.0);
    cairo_stroke(cr);
}

bool usable(cairo_t* cr, const Pen& pen) {
    return cr != nullptr && cairo_status(cr) == CAIRO_STATUS_SUCCESS &&
           std::isfinite(pen.width()) && pen.width() >= 0.0f;
}

void begin(cairo_t* cr) {
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_translate(cr, 0.5, 0.5);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
}

void end(cairo_t* cr) {
    cairo_new_path(cr);
    cairo_restore(cr);
}

} // namespace

Pen::Pen(uint32_t argb, float width) : argb_(argb), width_(width) {}
Pen::~Pen() = default;

Graphics::Graphics(void* deviceContext) : native_(deviceContext) {}
Graphics::~Graphics() = default;

void Graphics::drawArc(const Pen& pen, float x, float y, float width, float height,
                       float startDegrees, float sweepDegrees) {
    cairo_t* cr = contextOf(native_);
    if (!usable(cr, pen) || !finite({x, y, width, height, startDegrees, sweepDegrees}) ||
        !(width > 0.0f) || !(height > 0.0f)) {
        return;
    }
    const double a = width / 2.0;
    const double b = height / 2.0;
    if (!(a * b > 0.0)) {
        return; // too thin to scale to: Cairo would refuse the transform
    }
    const double sweep = std::clamp<double>(sweepDegrees, -360.0, 360.0);
    const double t0 = ellipseParameter(startDegrees, a, b);
    const double t1 = ellipseParameter(startDegrees + sweep, a, b);
    begin(cr);
    cairo_save(cr); // the unit circle is scaled to the ellipse; the pen is not
    cairo_translate(cr, x + a, y + b);
    cairo_scale(cr, a, b);
    if (sweep >= 0.0) {
        cairo_arc(cr, 0.0, 0.0, 1.0, t0, t1);
    } else {
        cairo_arc_negative(cr, 0.0, 0.0, 1.0, t0, t1);
    }
    cairo_restore(cr);
    strokeWith(cr, pen);
    end(cr);
}

void Graphics::drawPolygon(const Pen& pen, const PointF* points, int32_t count) {
    cairo_t* cr = contextOf(native_);
    if (!usable(cr, pen) || points == nullptr || count < 2) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!finite({points[i].x, points[i].y})) {
            return;
        }
    }
    begin(cr);
    cairo_move_to(cr, points[0].x, points[0].y);
    for (int32_t i = 1; i < count; ++i) {
        cairo_line_to(cr, points[i].x, points[i].y);
    }
    cairo_close_path(cr);
    strokeWith(cr, pen);
    end(cr);
}

} // namespace plugkit
