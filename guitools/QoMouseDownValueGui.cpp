// "My QO Mouse Down Value": any report on the value clears the switch.
#include "guitools/GuiModule.h"

namespace guitools {
namespace {

class QoMouseDownValueGui final : public MpGuiBase {
public:
    enum Pin : int32_t { pinValue = 0, pinMouseDown = 1 };

    explicit QoMouseDownValueGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        value.Initialise(this, pinValue, &QoMouseDownValueGui::onValue);
        mouseDown.Initialise(this, pinMouseDown, nullptr);
    }

private:
    void onValue() { mouseDown.SetValue(false); }

    MpGuiPin<float> value;    // 0
    MpGuiPin<bool> mouseDown; // 1
};

const int32_t registered = registerGuiModule<QoMouseDownValueGui>(u"My QO Mouse Down Value");

} // namespace
} // namespace guitools
