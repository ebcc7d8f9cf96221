// "My QO Toss Anim": a fixed triangle outline in the pin colour and width, repainted at the rate
// pin's pace. Neither the arc pins nor the placement change the picture.
#include "guitools/animated/AnimatedGuiBase.h"

#include "platform/Drawing.h"
#include "sdk3/MpFactory.h"

namespace guitools {

class TossGui : public AnimatedGuiBase {
public:
    using AnimatedGuiBase::AnimatedGuiBase;

    int32_t MP_STDCALL Paint(void* deviceContext) override {
        static constexpr plugkit::PointF triangle[] = {
            {20.0f, 20.0f}, {50.0f, 100.0f}, {60.0f, 10.0f}};
        plugkit::Graphics graphics(deviceContext);
        plugkit::Pen pen(penColour(), penWidth());
        graphics.drawPolygon(pen, triangle, 3);
        return mp::STATUS_OK;
    }
};

static const int32_t registered =
    mp::RegisterModule(u"My QO Toss Anim", mp::MP_KIND_GUI, &mp::createModule<TossGui>);

} // namespace guitools
