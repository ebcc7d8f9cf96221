// Reset, capture and randomise: a control value, its default and a stored copy of the default.
// Reset puts the stored default back on the control, capture makes the control's value the
// default, randomise puts a drawn value on the control. Activate captures.
#include "guitools/GuiModule.h"
#include "guitools/GuiRandom.h"

namespace guitools {
namespace {

// "My ZOR Control Reset": float control; random values are thousandths from 0.000 to 0.999.
class ZorControlResetGui final : public MpGuiBase {
public:
    enum Pin : int32_t {
        pinUnusedSwitch = 0,
        pinDefaultValue = 1,
        pinUnusedInt = 2,
        pinControlValue = 3,
        pinResetTrigger = 4,
        pinRandomiseTrigger = 5,
        pinStoredDefault = 10,
        pinCaptureTrigger = 20
    };

    explicit ZorControlResetGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        unusedSwitch.Initialise(this, pinUnusedSwitch, nullptr);
        defaultValue.Initialise(this, pinDefaultValue, &ZorControlResetGui::onDefaultValue);
        unusedInt.Initialise(this, pinUnusedInt, nullptr);
        controlValue.Initialise(this, pinControlValue, nullptr);
        resetTrigger.Initialise(this, pinResetTrigger, &ZorControlResetGui::onResetTrigger);
        randomiseTrigger.Initialise(this, pinRandomiseTrigger,
                                    &ZorControlResetGui::onRandomiseTrigger);
        storedDefault.Initialise(this, pinStoredDefault, nullptr);
        captureTrigger.Initialise(this, pinCaptureTrigger, &ZorControlResetGui::onCaptureTrigger);
    }

    int32_t MP_STDCALL Activate() override {
        capture();
        return mp::STATUS_OK;
    }

private:
    void onDefaultValue() { storedDefault = defaultValue; }
    void onResetTrigger() {
        if (resetTrigger.IsTrue()) {
            controlValue = storedDefault;
        }
    }
    void onRandomiseTrigger() {
        if (randomiseTrigger.IsTrue()) {
            controlValue.SetValue(static_cast<float>(nextRandom() % 1000) * 0.001f);
        }
    }
    void onCaptureTrigger() { capture(); }
    void capture() {
        defaultValue = controlValue;
        storedDefault = defaultValue;
    }

    MpGuiPin<bool> unusedSwitch;      // 0
    MpGuiPin<float> defaultValue;     // 1
    MpGuiPin<int32_t> unusedInt;      // 2
    MpGuiPin<float> controlValue;     // 3
    MpGuiPin<bool> resetTrigger;      // 4
    MpGuiPin<bool> randomiseTrigger;  // 5
    MpGuiPin<float> storedDefault;    // 10
    MpGuiPin<int32_t> captureTrigger; // 20
};

// How the integer modules turn a draw into a control value.
enum class IntDraw { Range, Bpm3, JqArpOR };

// lower + (r mod (upper - lower + 1)), computed wide so that no range faults: an empty range
// (upper = lower - 1) gives lower, a reversed one keeps the C remainder rule, a range wider than
// 32 bits works as intended, and the sum wraps to 32 bits as the plain int arithmetic would.
int32_t drawInRange(int32_t r, int32_t lower, int32_t upper) {
    const int64_t width = static_cast<int64_t>(upper) - lower + 1;
    if (width == 0) {
        return lower;
    }
    return static_cast<int32_t>(static_cast<int64_t>(lower) + r % width);
}

bool isBpm3Step(int32_t v) {
    switch (v) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 8:
    case 12:
    case 16:
    case 24:
    case 32:
    case 64:
        return true;
    default:
        return false;
    }
}

// "My ZOR Int CRR" (random value in the range on pins 10 and 11), "My ZOR Int BPM3 CRR" (one of
// 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 64) and "My ZOR Int JqArpOR CRR" (one of 0, 12, 24). The two
// list variants draw once and drop a value that is not in their list.
template <IntDraw draw> class ZorIntCrrFamilyGui final : public MpGuiBase {
public:
    enum Pin : int32_t {
        pinUnusedSwitch = 0,
        pinDefaultValue = 1,
        pinUnusedFloat = 2,
        pinControlValue = 3,
        pinResetTrigger = 4,
        pinRandomiseTrigger = 5,
        pinStoredDefault = 6,
        pinCaptureTrigger = 7,
        pinRangeLower = 10,
        pinRangeUpper = 11
    };

    explicit ZorIntCrrFamilyGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        unusedSwitch.Initialise(this, pinUnusedSwitch, nullptr);
        defaultValue.Initialise(this, pinDefaultValue, &ZorIntCrrFamilyGui::onDefaultValue);
        unusedFloat.Initialise(this, pinUnusedFloat, nullptr);
        controlValue.Initialise(this, pinControlValue, nullptr);
        resetTrigger.Initialise(this, pinResetTrigger, &ZorIntCrrFamilyGui::onResetTrigger);
        randomiseTrigger.Initialise(this, pinRandomiseTrigger,
                                    &ZorIntCrrFamilyGui::onRandomiseTrigger);
        storedDefault.Initialise(this, pinStoredDefault, nullptr);
        captureTrigger.Initialise(this, pinCaptureTrigger, &ZorIntCrrFamilyGui::onCaptureTrigger);
        if constexpr (draw == IntDraw::Range) {
            rangeLower.Initialise(this, pinRangeLower, nullptr);
            rangeUpper.Initialise(this, pinRangeUpper, nullptr);
        }
    }

    int32_t MP_STDCALL Activate() override {
        capture();
        return mp::STATUS_OK;
    }

private:
    void onDefaultValue() { storedDefault = defaultValue; }
    void onResetTrigger() {
        if (resetTrigger.IsTrue()) {
            controlValue = storedDefault;
        }
    }
    void onRandomiseTrigger() {
        if (!randomiseTrigger.IsTrue()) {
            return;
        }
        const int32_t r = nextRandom();
        if constexpr (draw == IntDraw::Range) {
            controlValue.SetValue(drawInRange(r, rangeLower.Value(), rangeUpper.Value()));
        } else if constexpr (draw == IntDraw::Bpm3) {
            const int32_t v = r % 64 + 1;
            if (isBpm3Step(v)) {
                controlValue.SetValue(v);
            }
        } else {
            const int32_t v = r % 36;
            if (v == 0 || v == 12 || v == 24) {
                controlValue.SetValue(v);
            }
        }
    }
    void onCaptureTrigger() { capture(); }
    void capture() {
        defaultValue = controlValue;
        storedDefault = defaultValue;
    }

    MpGuiPin<bool> unusedSwitch;      // 0
    MpGuiPin<int32_t> defaultValue;   // 1
    MpGuiPin<float> unusedFloat;      // 2
    MpGuiPin<int32_t> controlValue;   // 3
    MpGuiPin<bool> resetTrigger;      // 4
    MpGuiPin<bool> randomiseTrigger;  // 5
    MpGuiPin<int32_t> storedDefault;  // 6
    MpGuiPin<int32_t> captureTrigger; // 7
    MpGuiPin<int32_t> rangeLower;     // 10, "My ZOR Int CRR" only
    MpGuiPin<int32_t> rangeUpper;     // 11, "My ZOR Int CRR" only
};

using ZorIntCrrGui = ZorIntCrrFamilyGui<IntDraw::Range>;
using ZorIntBpm3CrrGui = ZorIntCrrFamilyGui<IntDraw::Bpm3>;
using ZorIntJqArpORCrrGui = ZorIntCrrFamilyGui<IntDraw::JqArpOR>;

// "My ZOR Multistep CRR": reset and capture of a text; no randomise.
class ZorMultistepCrrGui final : public MpGuiBase {
public:
    enum Pin : int32_t {
        pinUnusedSwitch = 0,
        pinDefaultValue = 1,
        pinUnusedFloat = 2,
        pinControlValue = 3,
        pinResetTrigger = 4,
        pinStoredDefault = 6,
        pinCaptureTrigger = 7
    };

    explicit ZorMultistepCrrGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        unusedSwitch.Initialise(this, pinUnusedSwitch, nullptr);
        defaultValue.Initialise(this, pinDefaultValue, &ZorMultistepCrrGui::onDefaultValue);
        unusedFloat.Initialise(this, pinUnusedFloat, nullptr);
        controlValue.Initialise(this, pinControlValue, nullptr);
        resetTrigger.Initialise(this, pinResetTrigger, &ZorMultistepCrrGui::onResetTrigger);
        storedDefault.Initialise(this, pinStoredDefault, nullptr);
        captureTrigger.Initialise(this, pinCaptureTrigger, &ZorMultistepCrrGui::onCaptureTrigger);
    }

    int32_t MP_STDCALL Activate() override {
        capture();
        return mp::STATUS_OK;
    }

private:
    void onDefaultValue() { storedDefault = defaultValue; }
    void onResetTrigger() {
        if (resetTrigger.IsTrue()) {
            controlValue = storedDefault;
        }
    }
    void onCaptureTrigger() { capture(); }
    void capture() {
        defaultValue = controlValue;
        storedDefault = defaultValue;
    }

    MpGuiPin<bool> unusedSwitch;      // 0
    MpGuiPin<Text> defaultValue;      // 1
    MpGuiPin<float> unusedFloat;      // 2
    MpGuiPin<Text> controlValue;      // 3
    MpGuiPin<bool> resetTrigger;      // 4
    MpGuiPin<Text> storedDefault;     // 6
    MpGuiPin<int32_t> captureTrigger; // 7
};

const int32_t registered[] = {
    registerGuiModule<ZorControlResetGui>(u"My ZOR Control Reset"),
    registerGuiModule<ZorIntCrrGui>(u"My ZOR Int CRR"),
    registerGuiModule<ZorIntBpm3CrrGui>(u"My ZOR Int BPM3 CRR"),
    registerGuiModule<ZorIntJqArpORCrrGui>(u"My ZOR Int JqArpOR CRR"),
    registerGuiModule<ZorMultistepCrrGui>(u"My ZOR Multistep CRR"),
};

} // namespace
} // namespace guitools
