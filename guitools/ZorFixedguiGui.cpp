// "My ZOR FixedGUI": pins 0 and 1 are answered with pin 2's value; a report on pin 2 or pin 20
// (and Activate) pulls pins 0 and 1 to pin 2.
#include "guitools/GuiModule.h"

namespace guitools {
namespace {

class ZorFixedguiGui final : public MpGuiBase {
public:
    enum Pin : int32_t {
        pinFirstFollower = 0,
        pinSecondFollower = 1,
        pinFixedValue = 2,
        pinPullTrigger = 20
    };

    explicit ZorFixedguiGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        firstFollower.Initialise(this, pinFirstFollower, &ZorFixedguiGui::onFirstFollower);
        secondFollower.Initialise(this, pinSecondFollower, &ZorFixedguiGui::onSecondFollower);
        fixedValue.Initialise(this, pinFixedValue, &ZorFixedguiGui::onFixedValue);
        pullTrigger.Initialise(this, pinPullTrigger, &ZorFixedguiGui::onPullTrigger);
    }

    int32_t MP_STDCALL Activate() override {
        pullFollowers();
        return mp::STATUS_OK;
    }

private:
    // A follower moved: tell the host the fixed value again, even though it did not change.
    void onFirstFollower() { fixedValue.Resend(); }
    void onSecondFollower() { fixedValue.Resend(); }
    void onFixedValue() { pullFollowers(); }
    void onPullTrigger() { pullFollowers(); }
    void pullFollowers() {
        firstFollower = fixedValue;
        secondFollower = fixedValue;
    }

    MpGuiPin<float> firstFollower;  // 0
    MpGuiPin<float> secondFollower; // 1
    MpGuiPin<float> fixedValue;     // 2
    MpGuiPin<int32_t> pullTrigger;  // 20
};

const int32_t registered = registerGuiModule<ZorFixedguiGui>(u"My ZOR FixedGUI");

} // namespace
} // namespace guitools
