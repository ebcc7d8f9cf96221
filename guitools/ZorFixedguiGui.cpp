// "My ZOR FixedGUI": pins 0 and 1 are answered with pin 2's value; a report on pin 2 or pin 20
// (and Activate) pulls pins 0 and 1 to pin 2.
#include "guitools/GuiModule.h"

namespace guitools {
namespace {

class ZorFixedguiGui final : public MpGuiBase {
public:
    enum Pin : int32_t {
        PIN_FIRST_FOLLOWER = 0,
        PIN_SECOND_FOLLOWER = 1,
        PIN_FIXED_VALUE = 2,
        PIN_PULL_TRIGGER = 20
    };

    explicit ZorFixedguiGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        firstFollower_.Initialise(this, PIN_FIRST_FOLLOWER, &ZorFixedguiGui::onFirstFollower);
        secondFollower_.Initialise(this, PIN_SECOND_FOLLOWER, &ZorFixedguiGui::onSecondFollower);
        fixedValue_.Initialise(this, PIN_FIXED_VALUE, &ZorFixedguiGui::onFixedValue);
        pullTrigger_.Initialise(this, PIN_PULL_TRIGGER, &ZorFixedguiGui::onPullTrigger);
    }

    int32_t MP_STDCALL Activate() override {
        pullFollowers();
        return mp::STATUS_OK;
    }

private:
    // A follower moved: tell the host the fixed value again, even though it did not change.
    void onFirstFollower() { fixedValue_.Resend(); }
    void onSecondFollower() { fixedValue_.Resend(); }
    void onFixedValue() { pullFollowers(); }
    void onPullTrigger() { pullFollowers(); }
    void pullFollowers() {
        firstFollower_ = fixedValue_;
        secondFollower_ = fixedValue_;
    }

    MpGuiPin<float> firstFollower_;  // 0
    MpGuiPin<float> secondFollower_; // 1
    MpGuiPin<float> fixedValue_;     // 2
    MpGuiPin<int32_t> pullTrigger_;  // 20
};

const int32_t registered = registerGuiModule<ZorFixedguiGui>(u"My ZOR FixedGUI");

} // namespace
} // namespace guitools
