// "ZOR PValInit": every report on the trigger copies the source to the target.
#include "guitools/GuiModule.h"

namespace guitools {
namespace {

class PValInit final : public MpGuiBase {
public:
    enum Pin : int32_t { PIN_TRIGGER = 0, PIN_SOURCE = 1, PIN_TARGET = 2 };

    explicit PValInit(mp::IMpUnknown* host) : MpGuiBase(host) {
        trigger_.Initialise(this, PIN_TRIGGER, &PValInit::onTrigger);
        source_.Initialise(this, PIN_SOURCE, nullptr);
        target_.Initialise(this, PIN_TARGET, nullptr);
    }

private:
    void onTrigger() { target_ = source_; }

    MpGuiPin<int32_t> trigger_; // 0
    MpGuiPin<float> source_;    // 1
    MpGuiPin<float> target_;    // 2
};

const int32_t registered = registerGuiModule<PValInit>(u"ZOR PValInit");

} // namespace
} // namespace guitools
