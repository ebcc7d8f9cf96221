// "My QO Mouse Down Value": any report on the value clears the switch.
#include "guitools/GuiModule.h"

namespace guitools {
namespace {

class QoMouseDownValueGui final : public MpGuiBase {
public:
    enum Pin : int32_t { PIN_VALUE = 0, PIN_MOUSE_DOWN = 1 };

    explicit QoMouseDownValueGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        value_.Initialise(this, PIN_VALUE, &QoMouseDownValueGui::onValue);
        mouseDown_.Initialise(this, PIN_MOUSE_DOWN, nullptr);
    }

private:
    void onValue() { mouseDown_.SetValue(false); }

    MpGuiPin<float> value_;    // 0
    MpGuiPin<bool> mouseDown_; // 1
};

const int32_t registered = registerGuiModule<QoMouseDownValueGui>(u"My QO Mouse Down Value");

} // namespace
} // namespace guitools
