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
    enum Pin : int32_t { pinValue = 0, pinList = 1, pinUp = 2, pinDown = 3, pinWrap = 4 };

    explicit QOIncrement3Gui(mp::IMpUnknown* host) : MpGuiBase(host) {
        value.Initialise(this, pinValue, nullptr);
        list.Initialise(this, pinList, nullptr);
        up.Initialise(this, pinUp, &QOIncrement3Gui::onUp);
        down.Initialise(this, pinDown, &QOIncrement3Gui::onDown);
        wrap.Initialise(this, pinWrap, nullptr);
    }

private:
    void onUp() {
        if (!up.IsFalse()) {
            return;
        }
        const EnumerationList items = EnumerationList::read(list.Value());
        if (items.empty()) {
            return;
        }
        const int32_t current = value.Value();
        value.SetValue(current == items.last() && wraps() ? items.first() : items.after(current));
    }

    void onDown() {
        if (!down.IsFalse()) {
            return;
        }
        const EnumerationList items = EnumerationList::read(list.Value());
        if (items.empty()) {
            return;
        }
        const int32_t current = value.Value();
        value.SetValue(current == items.first() && wraps() ? items.last() : items.before(current));
    }

    // Any value but false switches wrapping on (also a bool byte other than 0 and 1).
    bool wraps() const { return !wrap.IsFalse(); }

    MpGuiPin<int32_t> value; // 0
    MpGuiPin<Text> list;     // 1
    MpGuiPin<bool> up;       // 2
    MpGuiPin<bool> down;     // 3
    MpGuiPin<bool> wrap;     // 4
};

// "My QO Float Incr": adds or subtracts a step and stops when the value is exactly at the limit L
// (or -L). The limit is a stop, not a clamp: a value that steps over it without landing on it
// moves on.
class QoFloatIncrGui final : public MpGuiBase {
public:
    enum Pin : int32_t { pinValue = 0, pinLimit = 1, pinUp = 2, pinDown = 3, pinStep = 4 };

    explicit QoFloatIncrGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        value.Initialise(this, pinValue, nullptr);
        limit.Initialise(this, pinLimit, nullptr);
        up.Initialise(this, pinUp, &QoFloatIncrGui::onUp);
        down.Initialise(this, pinDown, &QoFloatIncrGui::onDown);
        step.Initialise(this, pinStep, nullptr);
    }

private:
    void onUp() {
        if (!up.IsFalse() || value.Value() == limit.Value()) {
            return;
        }
        const float next = value.Value() + step.Value();
        value.SetValue(next);
    }

    void onDown() {
        if (!down.IsFalse() || value.Value() == -limit.Value()) {
            return;
        }
        const float next = value.Value() - step.Value();
        value.SetValue(next);
    }

    MpGuiPin<float> value; // 0
    MpGuiPin<float> limit; // 1
    MpGuiPin<bool> up;     // 2
    MpGuiPin<bool> down;   // 3
    MpGuiPin<float> step;  // 4
};

const int32_t registered[] = {
    registerGuiModule<QOIncrement3Gui>(u"My QO Increment3"),
    registerGuiModule<QoFloatIncrGui>(u"My QO Float Incr"),
};

} // namespace
} // namespace guitools
