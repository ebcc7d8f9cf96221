// Windows drawing: the host's device context is an HDC, drawn on through the GDI+ flat API. GDI+
// is started by the host process, never by this library; where it is not running, creating the
// graphics object fails and nothing is drawn. A Graphics and a Pen live for one Paint.
#include "platform/Drawing.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

// The few entries of gdiplus.dll's flat API that we use, as the system's documentation declares
// them (C names, the WINAPI convention, a status result where 0 means success).
extern "C" {
struct GpGraphics;
struct GpPen;
struct GpPointF {
    float X;
    float Y;
};
int WINAPI GdipCreateFromHDC(HDC hdc, GpGraphics** graphics);
int WINAPI GdipDeleteGraphics(GpGraphics* graphics);
int WINAPI GdipSetSmoothingMode(GpGraphics* graphics, int smoothingMode);
int WINAPI GdipCreatePen1(DWORD argb, float width, int unit, GpPen** pen);
int WINAPI GdipDeletePen(GpPen* pen);
int WINAPI GdipDrawArc(GpGraphics* graphics, GpPen* pen, float x, float y, float width,
                       float height, float startAngle, float sweepAngle);
int WINAPI GdipDrawPolygon(GpGraphics* graphics, GpPen* pen, const GpPointF* points, int count);
}

namespace plugkit {
namespace {

constexpr int gdipOk = 0;
constexpr int smoothingModeAntiAlias = 4;
constexpr int unitWorld = 0;

GpGraphics* graphicsOf(void* native) {
    return static_cast<GpGraphics*>(native);
}

GpPen* penOf(const Pen& pen) {
    return static_cast<GpPen*>(pen.native());
}

bool finite(std::initializer_list<float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

} // namespace

Pen::Pen(uint32_t argb, float width) : argb_(argb), width_(width) {
    if (!std::isfinite(width) || width < 0.0f) {
        return; // such a pen draws nothing
    }
    GpPen* pen = nullptr;
    if (GdipCreatePen1(argb, width, unitWorld, &pen) == gdipOk) {
        native_ = pen;
    }
}

Pen::~Pen() {
    if (native_ != nullptr) {
        GdipDeletePen(penOf(*this));
    }
}

Graphics::Graphics(void* deviceContext) {
    if (deviceContext == nullptr) {
        return;
    }
    GpGraphics* graphics = nullptr;
    if (GdipCreateFromHDC(static_cast<HDC>(deviceContext), &graphics) != gdipOk) {
        return;
    }
    GdipSetSmoothingMode(graphics, smoothingModeAntiAlias);
    native_ = graphics;
}

Graphics::~Graphics() {
    if (native_ != nullptr) {
        GdipDeleteGraphics(graphicsOf(native_));
    }
}

void Graphics::drawArc(const Pen& pen, float x, float y, float width, float height,
                       float startDegrees, float sweepDegrees) {
    if (native_ == nullptr || pen.native() == nullptr ||
        !finite({x, y, width, height, startDegrees, sweepDegrees}) || !(width > 0.0f) ||
        !(height > 0.0f)) {
        return;
    }
    const float sweep = std::clamp(sweepDegrees, -360.0f, 360.0f);
    GdipDrawArc(graphicsOf(native_), penOf(pen), x, y, width, height, startDegrees, sweep);
}

void Graphics::drawPolygon(const Pen& pen, const PointF* points, int32_t count) {
    if (native_ == nullptr || pen.native() == nullptr || points == nullptr || count < 2) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!finite({points[i].x, points[i].y})) {
            return;
        }
    }
    // PointF and GDI+'s point are the same two floats.
    static_assert(sizeof(PointF) == sizeof(GpPointF));
    GdipDrawPolygon(graphicsOf(native_), penOf(pen), reinterpret_cast<const GpPointF*>(points),
                    count);
}

} // namespace plugkit
