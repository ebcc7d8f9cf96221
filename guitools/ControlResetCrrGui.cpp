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
        PIN_UNUSED_SWITCH = 0,
        PIN_DEFAULT_VALUE = 1,
        PIN_UNUSED_INT = 2,
        PIN_CONTROL_VALUE = 3,
        PIN_RESET_TRIGGER = 4,
        PIN_RANDOMISE_TRIGGER = 5,
        PIN_STORED_DEFAULT = 10,
        PIN_CAPTURE_TRIGGER = 20
    };

    explicit ZorControlResetGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        unusedSwitch_.Initialise(this, PIN_UNUSED_SWITCH, nullptr);
        defaultValue_.Initialise(this, PIN_DEFAULT_VALUE, &ZorControlResetGui::onDefaultValue);
        unusedInt_.Initialise(this, PIN_UNUSED_INT, nullptr);
        controlValue_.Initialise(this, PIN_CONTROL_VALUE, nullptr);
        resetTrigger_.Initialise(this, PIN_RESET_TRIGGER, &ZorControlResetGui::onResetTrigger);
        randomiseTrigger_.Initialise(this, PIN_RANDOMISE_TRIGGER,
                                     &ZorControlResetGui::onRandomiseTrigger);
        storedDefault_.Initialise(this, PIN_STORED_DEFAULT, nullptr);
        captureTrigger_.Initialise(this, PIN_CAPTURE_TRIGGER,
                                   &ZorControlResetGui::onCaptureTrigger);
    }

    int32_t MP_STDCALL Activate() override {
        capture();
        return mp::STATUS_OK;
    }

private:
    void onDefaultValue() { storedDefault_ = defaultValue_; }
    void onResetTrigger() {
        if (resetTrigger_.IsTrue()) {
            controlValue_ = storedDefault_;
        }
    }
    void onRandomiseTrigger() {
        if (randomiseTrigger_.IsTrue()) {
            controlValue_.SetValue(static_cast<float>(nextRandom() % 1000) * 0.001f);
        }
    }
    void onCaptureTrigger() { capture(); }
    void capture() {
        defaultValue_ = controlValue_;
        storedDefault_ = defaultValue_;
    }

    MpGuiPin<bool> unusedSwitch_;      // 0
    MpGuiPin<float> defaultValue_;     // 1
    MpGuiPin<int32_t> unusedInt_;      // 2
    MpGuiPin<float> controlValue_;     // 3
    MpGuiPin<bool> resetTrigger_;      // 4
    MpGuiPin<bool> randomiseTrigger_;  // 5
    MpGuiPin<float> storedDefault_;    // 10
    MpGuiPin<int32_t> captureTrigger_; // 20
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
        PIN_UNUSED_SWITCH = 0,
        PIN_DEFAULT_VALUE = 1,
        PIN_UNUSED_FLOAT = 2,
        PIN_CONTROL_VALUE = 3,
        PIN_RESET_TRIGGER = 4,
        PIN_RANDOMISE_TRIGGER = 5,
        PIN_STORED_DEFAULT = 6,
        PIN_CAPTURE_TRIGGER = 7,
        PIN_RANGE_LOWER = 10,
        PIN_RANGE_UPPER = 11
    };

    explicit ZorIntCrrFamilyGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        unusedSwitch_.Initialise(this, PIN_UNUSED_SWITCH, nullptr);
        defaultValue_.Initialise(this, PIN_DEFAULT_VALUE, &ZorIntCrrFamilyGui::onDefaultValue);
        unusedFloat_.Initialise(this, PIN_UNUSED_FLOAT, nullptr);
        controlValue_.Initialise(this, PIN_CONTROL_VALUE, nullptr);
        resetTrigger_.Initialise(this, PIN_RESET_TRIGGER, &ZorIntCrrFamilyGui::onResetTrigger);
        randomiseTrigger_.Initialise(this, PIN_RANDOMISE_TRIGGER,
                                     &ZorIntCrrFamilyGui::onRandomiseTrigger);
        storedDefault_.Initialise(this, PIN_STORED_DEFAULT, nullptr);
        captureTrigger_.Initialise(this, PIN_CAPTURE_TRIGGER,
                                   &ZorIntCrrFamilyGui::onCaptureTrigger);
        if constexpr (draw == IntDraw::Range) {
            rangeLower_.Initialise(this, PIN_RANGE_LOWER, nullptr);
            rangeUpper_.Initialise(this, PIN_RANGE_UPPER, nullptr);
        }
    }

    int32_t MP_STDCALL Activate() override {
        capture();
        return mp::STATUS_OK;
    }

private:
    void onDefaultValue() { storedDefault_ = defaultValue_; }
    void onResetTrigger() {
        if (resetTrigger_.IsTrue()) {
            controlValue_ = storedDefault_;
        }
    }
    void onRandomiseTrigger() {
        if (!randomiseTrigger_.IsTrue()) {
            return;
        }
        const int32_t r = nextRandom();
        if constexpr (draw == IntDraw::Range) {
            controlValue_.SetValue(drawInRange(r, rangeLower_.Value(), rangeUpper_.Value()));
        } else if constexpr (draw == IntDraw::Bpm3) {
            const int32_t v = r % 64 + 1;
            if (isBpm3Step(v)) {
                controlValue_.SetValue(v);
            }
        } else {
            const int32_t v = r % 36;
            if (v == 0 || v == 12 || v == 24) {
                controlValue_.SetValue(v);
            }
        }
    }
    void onCaptureTrigger() { capture(); }
    void capture() {
        defaultValue_ = controlValue_;
        storedDefault_ = defaultValue_;
    }

    MpGuiPin<bool> unusedSwitch_;      // 0
    MpGuiPin<int32_t> defaultValue_;   // 1
    MpGuiPin<float> unusedFloat_;      // 2
    MpGuiPin<int32_t> controlValue_;   // 3
    MpGuiPin<bool> resetTrigger_;      // 4
    MpGuiPin<bool> randomiseTrigger_;  // 5
    MpGuiPin<int32_t> storedDefault_;  // 6
    MpGuiPin<int32_t> captureTrigger_; // 7
    MpGuiPin<int32_t> rangeLower_;     // 10, "My ZOR Int CRR" only
    MpGuiPin<int32_t> rangeUpper_;     // 11, "My ZOR Int CRR" only
};

using ZorIntCrrGui = ZorIntCrrFamilyGui<IntDraw::Range>;
using ZorIntBpm3CrrGui = ZorIntCrrFamilyGui<IntDraw::Bpm3>;
using ZorIntJqArpORCrrGui = ZorIntCrrFamilyGui<IntDraw::JqArpOR>;

// "My ZOR Multistep CRR": reset and capture of a text; no randomise.
class ZorMultistepCrrGui final : public MpGuiBase {
public:
    enum Pin : int32_t {
        PIN_UNUSED_SWITCH = 0,
        PIN_DEFAULT_VALUE = 1,
        PIN_UNUSED_FLOAT = 2,
        PIN_CONTROL_VALUE = 3,
        PIN_RESET_TRIGGER = 4,
        PIN_STORED_DEFAULT = 6,
        PIN_CAPTURE_TRIGGER = 7
    };

    explicit ZorMultistepCrrGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        unusedSwitch_.Initialise(this, PIN_UNUSED_SWITCH, nullptr);
        defaultValue_.Initialise(this, PIN_DEFAULT_VALUE, &ZorMultistepCrrGui::onDefaultValue);
        unusedFloat_.Initialise(this, PIN_UNUSED_FLOAT, nullptr);
        controlValue_.Initialise(this, PIN_CONTROL_VALUE, nullptr);
        resetTrigger_.Initialise(this, PIN_RESET_TRIGGER, &ZorMultistepCrrGui::onResetTrigger);
        storedDefault_.Initialise(this, PIN_STORED_DEFAULT, nullptr);
        captureTrigger_.Initialise(this, PIN_CAPTURE_TRIGGER,
                                   &ZorMultistepCrrGui::onCaptureTrigger);
    }

    int32_t MP_STDCALL Activate() override {
        capture();
        return mp::STATUS_OK;
    }

private:
    void onDefaultValue() { storedDefault_ = defaultValue_; }
    void onResetTrigger() {
        if (resetTrigger_.IsTrue()) {
            controlValue_ = storedDefault_;
        }
    }
    void onCaptureTrigger() { capture(); }
    void capture() {
        defaultValue_ = controlValue_;
        storedDefault_ = defaultValue_;
    }

    MpGuiPin<bool> unusedSwitch_;      // 0
    MpGuiPin<Text> defaultValue_;      // 1
    MpGuiPin<float> unusedFloat_;      // 2
    MpGuiPin<Text> controlValue_;      // 3
    MpGuiPin<bool> resetTrigger_;      // 4
    MpGuiPin<Text> storedDefault_;     // 6
    MpGuiPin<int32_t> captureTrigger_; // 7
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
