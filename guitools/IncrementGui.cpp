// Up/down steppers. Both act on release: a report of false on a button pin steps once, any other
// report on it does nothing. The value, list, limit and step pins have no handlers, so changing
// them steps nothing.
#include "guitools/EnumerationList.h"
#include "guitools/GuiModule.h"

namespace guitools {
namespace {

// "My QO Increment3": steps an integer through the values of an enumeration list, staying at the
// ends or wrapping around. A value that is not in the list jumps to the first item on up and to
// the last item on down.
class QOIncrement3Gui final : public MpGuiBase {
public:
    enum Pin : int32_t { PIN_VALUE = 0, PIN_LIST = 1, PIN_UP = 2, PIN_DOWN = 3, PIN_WRAP = 4 };

    explicit QOIncrement3Gui(mp::IMpUnknown* host) : MpGuiBase(host) {
        value_.Initialise(this, PIN_VALUE, nullptr);
        list_.Initialise(this, PIN_LIST, nullptr);
        up_.Initialise(this, PIN_UP, &QOIncrement3Gui::onUp);
        down_.Initialise(this, PIN_DOWN, &QOIncrement3Gui::onDown);
        wrap_.Initialise(this, PIN_WRAP, nullptr);
    }

private:
    void onUp() {
        if (!up_.IsFalse()) {
            return;
        }
        const EnumerationList items = EnumerationList::read(list_.Value());
        if (items.empty()) {
            return;
        }
        const int32_t current = value_.Value();
        value_.SetValue(current == items.last() && wraps() ? items.first() : items.after(current));
    }

    void onDown() {
        if (!down_.IsFalse()) {
            return;
        }
        const EnumerationList items = EnumerationList::read(list_.Value());
        if (items.empty()) {
            return;
        }
        const int32_t current = value_.Value();
        value_.SetValue(current == items.first() && wraps() ? items.last() : items.before(current));
    }

    // Any value but false switches wrapping on (also a bool byte other than 0 and 1).
    bool wraps() const { return !wrap_.IsFalse(); }

    MpGuiPin<int32_t> value_; // 0
    MpGuiPin<Text> list_;     // 1
    MpGuiPin<bool> up_;       // 2
    MpGuiPin<bool> down_;     // 3
    MpGuiPin<bool> wrap_;     // 4
};

// "My QO Float Incr": adds or subtracts a step and stops when the value is exactly at the limit L
// (or -L). The limit is a stop, not a clamp: a value that steps over it without landing on it
// moves on.
class QoFloatIncrGui final : public MpGuiBase {
public:
    enum Pin : int32_t { PIN_VALUE = 0, PIN_LIMIT = 1, PIN_UP = 2, PIN_DOWN = 3, PIN_STEP = 4 };

    explicit QoFloatIncrGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        value_.Initialise(this, PIN_VALUE, nullptr);
        limit_.Initialise(this, PIN_LIMIT, nullptr);
        up_.Initialise(this, PIN_UP, &QoFloatIncrGui::onUp);
        down_.Initialise(this, PIN_DOWN, &QoFloatIncrGui::onDown);
        step_.Initialise(this, PIN_STEP, nullptr);
    }

private:
    void onUp() {
        if (!up_.IsFalse() || value_.Value() == limit_.Value()) {
            return;
        }
        const float next = value_.Value() + step_.Value();
        value_.SetValue(next);
    }

    void onDown() {
        if (!down_.IsFalse() || value_.Value() == -limit_.Value()) {
            return;
        }
        const float next = value_.Value() - step_.Value();
        value_.SetValue(next);
    }

    MpGuiPin<float> value_; // 0
    MpGuiPin<float> limit_; // 1
    MpGuiPin<bool> up_;     // 2
    MpGuiPin<bool> down_;   // 3
    MpGuiPin<float> step_;  // 4
};

const int32_t registered[] = {
    registerGuiModule<QOIncrement3Gui>(u"My QO Increment3"),
    registerGuiModule<QoFloatIncrGui>(u"My QO Float Incr"),
};

} // namespace
} // namespace guitools
