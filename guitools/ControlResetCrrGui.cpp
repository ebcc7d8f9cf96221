// Reset, capture and randomise: a control value, its default and a stored copy of the default.
// Reset puts the stored default back on the control, capture makes the control's value the
// default, randomise puts a drawn value on the control. Activate captures.
//
// One class template, ResetCaptureGui<Value, Layout>, makes the five modules: Value is the
// control's datatype, Layout where the pins beyond 0..4 stand and how a draw becomes a value.
#include "guitools/GuiModule.h"
#include "guitools/GuiRandom.h"

#include <optional>

namespace guitools {
namespace {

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

// Where a module's pins stand beyond 0..4: the datatype of the unused pin 2, the pins of the
// stored default and of the capture trigger, whether pin 5 (randomise trigger) exists and whether
// pins 10 and 11 (the range's lower and upper ends) exist. A layout that randomises adds
// draw(r), or draw(r, lower, upper) with range pins: the value a draw r puts on the control, or
// nothing where the module drops that draw.
template <typename UnusedType, int32_t storedDefaultPin, int32_t capturePin, bool withRandomise,
          bool withRange = false>
struct PinLayout {
    using Unused = UnusedType;
    static constexpr int32_t storedDefault = storedDefaultPin;
    static constexpr int32_t capture = capturePin;
    static constexpr bool randomises = withRandomise;
    static constexpr bool rangePins = withRange;
};

// "My ZOR Control Reset": random values are thousandths from 0.000 to 0.999.
struct ControlResetLayout : PinLayout<int32_t, 10, 20, true> {
    static std::optional<float> draw(int32_t r) { return static_cast<float>(r % 1000) * 0.001f; }
};

// "My ZOR Int CRR": a random value in the range on pins 10 and 11.
struct IntRangeLayout : PinLayout<float, 6, 7, true, true> {
    static std::optional<int32_t> draw(int32_t r, int32_t lower, int32_t upper) {
        return drawInRange(r, lower, upper);
    }
};

// "My ZOR Int BPM3 CRR": one of 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 64; draws once and drops a
// value that is not in the list.
struct IntBpm3Layout : PinLayout<float, 6, 7, true> {
    static std::optional<int32_t> draw(int32_t r) {
        const int32_t v = r % 64 + 1;
        return isBpm3Step(v) ? std::optional<int32_t>(v) : std::nullopt;
    }
};

// "My ZOR Int JqArpOR CRR": one of 0, 12, 24; draws once and drops a value that is not in the
// list.
struct IntJqArpORLayout : PinLayout<float, 6, 7, true> {
    static std::optional<int32_t> draw(int32_t r) {
        const int32_t v = r % 36;
        return v == 0 || v == 12 || v == 24 ? std::optional<int32_t>(v) : std::nullopt;
    }
};

// "My ZOR Multistep CRR": reset and capture of a text; no randomise.
using MultistepLayout = PinLayout<float, 6, 7, false>;

template <typename Value, typename Layout> class ResetCaptureGui final : public MpGuiBase {
public:
    enum Pin : int32_t {
        PIN_UNUSED_SWITCH = 0,
        PIN_DEFAULT_VALUE = 1,
        PIN_UNUSED = 2,
        PIN_CONTROL_VALUE = 3,
        PIN_RESET_TRIGGER = 4,
        PIN_RANDOMISE_TRIGGER = 5, // where Layout::randomises
        PIN_STORED_DEFAULT = Layout::storedDefault,
        PIN_CAPTURE_TRIGGER = Layout::capture,
        PIN_RANGE_LOWER = 10, // where Layout::rangePins
        PIN_RANGE_UPPER = 11  // where Layout::rangePins
    };
    static_assert(!Layout::rangePins ||
                  (PIN_STORED_DEFAULT < PIN_RANGE_LOWER && PIN_CAPTURE_TRIGGER < PIN_RANGE_LOWER));

    explicit ResetCaptureGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        unusedSwitch_.Initialise(this, PIN_UNUSED_SWITCH, nullptr);
        defaultValue_.Initialise(this, PIN_DEFAULT_VALUE, &ResetCaptureGui::onDefaultValue);
        unused_.Initialise(this, PIN_UNUSED, nullptr);
        controlValue_.Initialise(this, PIN_CONTROL_VALUE, nullptr);
        resetTrigger_.Initialise(this, PIN_RESET_TRIGGER, &ResetCaptureGui::onResetTrigger);
        if constexpr (Layout::randomises) {
            randomiseTrigger_.Initialise(this, PIN_RANDOMISE_TRIGGER,
                                         &ResetCaptureGui::onRandomiseTrigger);
        }
        storedDefault_.Initialise(this, PIN_STORED_DEFAULT, nullptr);
        captureTrigger_.Initialise(this, PIN_CAPTURE_TRIGGER, &ResetCaptureGui::onCaptureTrigger);
        if constexpr (Layout::rangePins) {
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
        std::optional<Value> drawn;
        if constexpr (Layout::rangePins) {
            drawn = Layout::draw(r, rangeLower_.Value(), rangeUpper_.Value());
        } else {
            drawn = Layout::draw(r);
        }
        if (drawn) {
            controlValue_.SetValue(*drawn);
        }
    }
    void onCaptureTrigger() { capture(); }
    void capture() {
        defaultValue_ = controlValue_;
        storedDefault_ = defaultValue_;
    }

    MpGuiPin<bool> unusedSwitch_;              // 0
    MpGuiPin<Value> defaultValue_;             // 1
    MpGuiPin<typename Layout::Unused> unused_; // 2
    MpGuiPin<Value> controlValue_;             // 3
    MpGuiPin<bool> resetTrigger_;              // 4
    MpGuiPin<bool> randomiseTrigger_;          // 5, where Layout::randomises
    MpGuiPin<Value> storedDefault_;            // Layout::storedDefault
    MpGuiPin<int32_t> captureTrigger_;         // Layout::capture
    MpGuiPin<int32_t> rangeLower_;             // 10, where Layout::rangePins
    MpGuiPin<int32_t> rangeUpper_;             // 11, where Layout::rangePins
};

using ZorControlResetGui = ResetCaptureGui<float, ControlResetLayout>;
using ZorIntCrrGui = ResetCaptureGui<int32_t, IntRangeLayout>;
using ZorIntBpm3CrrGui = ResetCaptureGui<int32_t, IntBpm3Layout>;
using ZorIntJqArpORCrrGui = ResetCaptureGui<int32_t, IntJqArpORLayout>;
using ZorMultistepCrrGui = ResetCaptureGui<Text, MultistepLayout>;

const int32_t registered[] = {
    registerGuiModule<ZorControlResetGui>(u"My ZOR Control Reset"),
    registerGuiModule<ZorIntCrrGui>(u"My ZOR Int CRR"),
    registerGuiModule<ZorIntBpm3CrrGui>(u"My ZOR Int BPM3 CRR"),
    registerGuiModule<ZorIntJqArpORCrrGui>(u"My ZOR Int JqArpOR CRR"),
    registerGuiModule<ZorMultistepCrrGui>(u"My ZOR Multistep CRR"),
};

} // namespace
} // namespace guitools
