// Triggered copies: pins held at a fixed value, a switch cleared by a value change, and a copy
// made when a trigger is reported.
#include "guitools/GuiModule.h"

namespace guitools {
namespace {

// "My ZOR FixedGUI": pins 0 and 1 are answered with pin 2's value; a report on pin 2 or pin 20
// (and Activate) pulls pins 0 and 1 to pin 2.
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

// "My QO Mouse Down Value": any report on the value clears the switch.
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

// "ZOR PValInit": every report on the trigger copies the source to the target.
class PValInit final : public MpGuiBase {
public:
    enum Pin : int32_t { pinTrigger = 0, pinSource = 1, pinTarget = 2 };

    explicit PValInit(mp::IMpUnknown* host) : MpGuiBase(host) {
        trigger.Initialise(this, pinTrigger, &PValInit::onTrigger);
        source.Initialise(this, pinSource, nullptr);
        target.Initialise(this, pinTarget, nullptr);
    }

private:
    void onTrigger() { target = source; }

    MpGuiPin<int32_t> trigger; // 0
    MpGuiPin<float> source;    // 1
    MpGuiPin<float> target;    // 2
};

const int32_t registered[] = {
    registerGuiModule<ZorFixedguiGui>(u"My ZOR FixedGUI"),
    registerGuiModule<QoMouseDownValueGui>(u"My QO Mouse Down Value"),
    registerGuiModule<PValInit>(u"ZOR PValInit"),
};

} // namespace
} // namespace guitools
