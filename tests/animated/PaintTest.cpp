// The pictures: the arc of "SE Test Transparency" and the triangle of "My QO Toss Anim", painted
// through the plug-in into a transparent image and compared with a geometric model.
#include "AnimatedFixture.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cairo.h>
#endif

#include <limits>
#include <vector>

using namespace animated_test;

namespace {

struct Painted {
    int32_t x, y;
    plughost::gui::Argb c;
};

std::vector<Painted> paintedPixels(const plughost::gui::DrawingSurface& s) {
    std::vector<Painted> out;
    for (int32_t y = 0; y < s.height(); ++y) {
        for (int32_t x = 0; x < s.width(); ++x) {
            const plughost::gui::Argb c = s.pixel(x, y);
            if (c.a != 0) {
                out.push_back({x, y, c});
            }
        }
    }
    return out;
}

double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

#if defined(_WIN32)
// Wine's GDI+ strokes on a device context through GDI, without anti-aliasing, whatever the
// smoothing mode; Windows' own GDI+ anti-aliases. The edge checks are left out under wine only.
bool antiAliasingObservable() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr;
}

// What the host drew underneath, with GDI+ (the HDC's own drawing API on Windows).
extern "C" {
struct GpGraphics;
struct GpSolidFill;
int WINAPI GdipCreateFromHDC(HDC hdc, GpGraphics** graphics);
int WINAPI GdipDeleteGraphics(GpGraphics* graphics);
int WINAPI GdipCreateSolidFill(DWORD argb, GpSolidFill** brush);
int WINAPI GdipDeleteBrush(GpSolidFill* brush);
int WINAPI GdipFillRectangleI(GpGraphics* graphics, GpSolidFill* brush, int x, int y, int width,
                              int height);
}
void fillOpaqueBlue(plughost::gui::DrawingSurface& surface, int x, int y, int width, int height) {
    GpGraphics* g = nullptr;
    GpSolidFill* brush = nullptr;
    ASSERT_EQ(GdipCreateFromHDC(static_cast<HDC>(surface.deviceContext()), &g), 0);
    ASSERT_EQ(GdipCreateSolidFill(0xFF0000FF, &brush), 0);
    GdipFillRectangleI(g, brush, x, y, width, height);
    GdipDeleteBrush(brush);
    GdipDeleteGraphics(g);
}
#else
bool antiAliasingObservable() {
    return true;
}

void fillOpaqueBlue(plughost::gui::DrawingSurface& surface, int x, int y, int width, int height) {
    auto* cr = static_cast<cairo_t*>(surface.deviceContext());
    cairo_set_source_rgba(cr, 0.0, 0.0, 1.0, 1.0);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
}
#endif

} // namespace

class PaintTest : public AnimatedTest {
protected:
    // Reports the pen and colour pins, then the arc pins in the given order.
    void setPen(plughost::gui::DrawnModule& m, float width, int32_t r, int32_t g, int32_t b) {
        m.reportFloat(PIN_PEN_WIDTH, width);
        m.reportInt(PIN_RED, r);
        m.reportInt(PIN_GREEN, g);
        m.reportInt(PIN_BLUE, b);
    }
};

// Hand-worked from the rules: start = 280 * pin1, sweep = 560 * (pin2 - 0.5) with the end kept in
// 0..280 when pin 2 arrives; the drawn arc starts at start - 230 degrees.
TEST_F(PaintTest, ArcLiesOnTheInsetEllipseBetweenTheExpectedAnglesInThePinColour) {
    struct Arc {
        std::vector<std::pair<int32_t, float>> notifications;
        double startDegrees, sweepDegrees;
    };
    const Arc arcs[] = {
        {{{PIN_ARC_START, 0.5f}, {PIN_ARC_LENGTH, 1.0f}}, -90.0, 140.0},
        {{{PIN_ARC_START, 0.5f}, {PIN_ARC_LENGTH, 0.0f}}, -90.0, -140.0},
        {{{PIN_ARC_START, 0.25f}, {PIN_ARC_LENGTH, 0.9f}}, -160.0, 210.0},
        {{{PIN_ARC_START, 0.0f}, {PIN_ARC_LENGTH, 0.75f}}, -230.0, 140.0},
        {{{PIN_ARC_START, 0.75f}, {PIN_ARC_LENGTH, 0.2f}}, -20.0, -168.0},
        // A later start is not re-clamped against the sweep already set.
        {{{PIN_ARC_START, 0.5f}, {PIN_ARC_LENGTH, 1.0f}, {PIN_ARC_START, 0.9f}}, 22.0, 140.0},
    };
    struct Area {
        int32_t width, height;
    };
    const float pen = 4.0f;
    for (const Area area : {Area{100, 100}, Area{100, 60}, Area{40, 90}}) {
        for (const Arc& arc : arcs) {
            auto module = make(kTransparency);
            ASSERT_NE(module, nullptr);
            setPen(*module, pen, 0x1FF, 0x140, -256); // only the low bytes count: 255, 64, 0
            for (const auto& [pin, value] : arc.notifications) {
                module->reportFloat(pin, value);
            }
            const mp::MpSize size = module->chooseAndPlace(area.width, area.height);
            ASSERT_EQ(size.first, area.width);
            ASSERT_EQ(size.second, area.height);
            const auto surface = module->paint(area.width, area.height);

            const ArcModel model{area.width / 2.0,        area.height / 2.0, area.width / 2.0 - pen,
                                 area.height / 2.0 - pen, arc.startDegrees,  arc.sweepDegrees};
            const std::string what = std::to_string(area.width) + "x" +
                                     std::to_string(area.height) + " start " +
                                     std::to_string(arc.startDegrees);
            const auto along = model.samples();
            int32_t opaque = 0, partial = 0;
            for (const Painted& p : paintedPixels(*surface)) {
                // Nothing but the stroke: every touched pixel lies within half the pen (plus the
                // anti-aliased fringe) of the arc.
                ASSERT_LE(ArcModel::distance(along, p.x, p.y), pen / 2 + 1.0)
                    << what << " at " << p.x << "," << p.y;
                if (p.c.a == 255) {
                    ++opaque;
                    ASSERT_EQ(p.c.r, 255);
                    ASSERT_EQ(p.c.g, 64);
                    ASSERT_EQ(p.c.b, 0);
                } else {
                    ++partial;
                }
            }
            if (antiAliasingObservable()) {
                EXPECT_GT(partial, 0) << what << ": edges are anti-aliased";
            }
            // The stroke covers the arc from end to end: points along it, short of the butt ends,
            // are painted solid.
            for (int i = 1; i < 20; ++i) {
                const auto pt = model.at(arc.startDegrees + arc.sweepDegrees * i / 20.0);
                const plughost::gui::Argb c =
                    surface->pixel(static_cast<int32_t>(std::lround(pt.x)),
                                   static_cast<int32_t>(std::lround(pt.y)));
                EXPECT_EQ(c.a, 255) << what << " step " << i;
            }
            EXPECT_GT(opaque, 0);
            EXPECT_TRUE(surface->contextHealthy());
        }
    }
}

TEST_F(PaintTest, ArcWithoutLengthPaintsNothing) {
    auto module = make(kTransparency);
    ASSERT_NE(module, nullptr);
    setPen(*module, 4.0f, 255, 64, 0);
    module->reportFloat(PIN_ARC_START, 0.3f);
    module->reportFloat(PIN_ARC_LENGTH, 0.5f);
    module->chooseAndPlace(100, 100);
    EXPECT_TRUE(paintedPixels(*module->paint(100, 100)).empty());
}

// Whatever the pins and placement hold, painting never breaks the host's device context: values
// that describe no drawable outline draw nothing.
TEST_F(PaintTest, UndrawableValuesDrawNothingAndLeaveTheContextUsable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float pen;
        float arcStart;
        bool place;
        int32_t size;
    };
    const Case cases[] = {
        {"negative pen", -3.0f, 0.5f, true, 100},
        {"NaN pen", nan, 0.5f, true, 100},
        {"infinite pen", inf, 0.5f, true, 100},
        {"pen wider than the area", 60.0f, 0.5f, true, 100},
        {"NaN start", 4.0f, nan, true, 100},
        {"infinite start", 4.0f, inf, true, 100},
        {"painted before Place", 4.0f, 0.5f, false, 100},
    };
    for (const Case& c : cases) {
        auto module = make(kTransparency);
        ASSERT_NE(module, nullptr);
        setPen(*module, c.pen, 255, 0, 0);
        module->reportFloat(PIN_ARC_START, c.arcStart);
        module->reportFloat(PIN_ARC_LENGTH, 1.0f);
        if (c.place) {
            module->chooseAndPlace(c.size, c.size);
        }
        const auto surface = module->paint(c.size, c.size);
        EXPECT_TRUE(surface->contextHealthy()) << c.what;
        EXPECT_TRUE(paintedPixels(*surface).empty()) << c.what;
    }
}

TEST_F(PaintTest, TriangleOutlinePassesThroughItsThreePoints) {
    const double pts[3][2] = {{20, 20}, {50, 100}, {60, 10}};
    const float pen = 3.0f;
    auto module = make(kToss);
    ASSERT_NE(module, nullptr);
    setPen(*module, pen, 0x1FF, 128, 0x100 + 7);
    module->chooseAndPlace(100, 100);
    const auto surface = module->paint(120, 120); // the lowest point lies at y = 100

    for (const auto& p : pts) {
        EXPECT_GT(surface->pixel(static_cast<int32_t>(p[0]), static_cast<int32_t>(p[1])).a, 0)
            << p[0] << "," << p[1];
    }
    for (int e = 0; e < 3; ++e) {
        const auto& a = pts[e];
        const auto& b = pts[(e + 1) % 3];
        for (int i = 1; i < 10; ++i) {
            const double x = a[0] + (b[0] - a[0]) * i / 10.0;
            const double y = a[1] + (b[1] - a[1]) * i / 10.0;
            const plughost::gui::Argb c = surface->pixel(static_cast<int32_t>(std::lround(x)),
                                                         static_cast<int32_t>(std::lround(y)));
            EXPECT_EQ(c.a, 255) << "edge " << e << " step " << i;
            EXPECT_EQ(c.r, 255);
            EXPECT_EQ(c.g, 128);
            EXPECT_EQ(c.b, 7);
        }
    }
    // Away from the sharp corners (whose mitred tips reach further), every touched pixel is on an
    // edge; the inside stays transparent.
    for (const Painted& p : paintedPixels(*surface)) {
        double nearCorner = 1e9, nearEdge = 1e9;
        for (int e = 0; e < 3; ++e) {
            const auto& a = pts[e];
            const auto& b = pts[(e + 1) % 3];
            nearCorner = std::min(nearCorner, std::hypot(p.x - a[0], p.y - a[1]));
            nearEdge = std::min(nearEdge, segmentDistance(p.x, p.y, a[0], a[1], b[0], b[1]));
        }
        if (nearCorner > 16.0) {
            ASSERT_LE(nearEdge, pen / 2 + 1.0) << p.x << "," << p.y;
        }
    }
    EXPECT_EQ(surface->pixel(43, 43).a, 0);
    EXPECT_EQ(surface->pixel(0, 0).a, 0);
    EXPECT_EQ(surface->pixel(110, 50).a, 0);
}

TEST_F(PaintTest, TriangleIgnoresArcPinsAndPlacement) {
    auto plain = make(kToss);
    auto moved = make(kToss);
    ASSERT_TRUE(plain && moved);
    for (auto* m : {plain.get(), moved.get()}) {
        setPen(*m, 2.5f, 10, 200, 30);
    }
    plain->chooseAndPlace(100, 100);
    moved->reportFloat(PIN_ARC_START, 0.7f);
    moved->reportFloat(PIN_ARC_LENGTH, 0.1f);
    moved->graphics()->Place(-40, 7, 300, 15);
    const auto a = plain->paint(120, 120);
    const auto b = moved->paint(120, 120);
    int32_t painted = 0;
    for (int32_t y = 0; y < 120; ++y) {
        for (int32_t x = 0; x < 120; ++x) {
            const plughost::gui::Argb pa = a->pixel(x, y), pb = b->pixel(x, y);
            ASSERT_TRUE(pa.a == pb.a && pa.r == pb.r && pa.g == pb.g && pa.b == pb.b)
                << x << "," << y;
            painted += pa.a != 0;
        }
    }
    EXPECT_GT(painted, 100);
}

// The module paints over what the host drew underneath without clearing it.
TEST_F(PaintTest, ArcLeavesTheRestOfTheAreaUntouched) {
    auto module = make(kTransparency);
    ASSERT_NE(module, nullptr);
    setPen(*module, 4.0f, 255, 64, 0);
    module->reportFloat(PIN_ARC_START, 0.5f);
    module->reportFloat(PIN_ARC_LENGTH, 1.0f);
    module->chooseAndPlace(100, 100);
    plughost::gui::DrawingSurface surface(100, 100);
    fillOpaqueBlue(surface, 40, 40, 20, 20);
    module->graphics()->Paint(surface.deviceContext());
    const plughost::gui::Argb under = surface.pixel(50, 50);
    EXPECT_EQ(under.a, 255);
    EXPECT_EQ(under.b, 255);
    EXPECT_EQ(surface.pixel(5, 95).a, 0);
    // The top of the arc: the pen covers rows 2 to 6; without anti-aliasing (wine) row 2, on the
    // stroke's very edge, stays clear.
    EXPECT_EQ(surface.pixel(50, antiAliasingObservable() ? 2 : 3).r, 255);
}
