// "SE Test Transparency": a gauge-like arc on a 280-degree scale, drawn with the pin colour and
// width. Nothing else is painted, so whatever the host drew underneath shows through.
#include "guitools/animated/AnimatedGuiBase.h"

#include "platform/Drawing.h"
#include "sdk3/MpFactory.h"

namespace guitools {

class TestTransparencyGui : public AnimatedGuiBase {
public:
    using AnimatedGuiBase::AnimatedGuiBase;

    // The arc is inset by the pen width inside the rectangle given to Place; the scale's zero
    // lies 230 degrees before the x axis (lower left), so 140 degrees into the scale is straight
    // up. Relies on Place having come first.
    int32_t MP_STDCALL Paint(void* deviceContext) override {
        const float w = penWidth();
        const Placement& r = getPlacement();
        plugkit::Graphics graphics(deviceContext);
        plugkit::Pen pen(penColour(), w);
        const float width = (static_cast<float>(r.r3) - static_cast<float>(r.r2)) - 2.0f * w;
        const float height = (static_cast<float>(r.r1) - static_cast<float>(r.r0)) - 2.0f * w;
        graphics.drawArc(pen, w, w, width, height, arcStartDegrees() - 230.0f, arcSweepDegrees());
        return mp::STATUS_OK;
    }
};

static const int32_t registered = mp::RegisterModule(u"SE Test Transparency", mp::MP_KIND_GUI,
                                                     &mp::createModule<TestTransparencyGui>);

} // namespace guitools
