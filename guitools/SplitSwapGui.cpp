// Splits, splitters and the switch swap: one value fanned out to several pins, two sources merged
// into one, and two switches kept from being on together.
#include "guitools/GuiModule.h"

namespace guitools {
namespace {

// "My ZOR Bool Split": pins 0 and 1 both feed pin 2; the last report wins.
class ZorBoolSplitGui final : public MpGuiBase {
public:
    enum Pin : int32_t { PIN_FIRST_SOURCE = 0, PIN_SECOND_SOURCE = 1, PIN_TARGET = 2 };

    explicit ZorBoolSplitGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        firstSource_.Initialise(this, PIN_FIRST_SOURCE, &ZorBoolSplitGui::onFirstSource);
        secondSource_.Initialise(this, PIN_SECOND_SOURCE, &ZorBoolSplitGui::onSecondSource);
        target_.Initialise(this, PIN_TARGET, nullptr);
    }

private:
    void onFirstSource() { target_ = firstSource_; }
    void onSecondSource() { target_ = secondSource_; }

    MpGuiPin<bool> firstSource_;  // 0
    MpGuiPin<bool> secondSource_; // 1
    MpGuiPin<bool> target_;       // 2
};

// "My ZOR FloatSplitter", "My ZOR IntSplitter": three linked pins; a report on one is copied to
// the other two in index order.
template <typename T> class ZorSplitterGui final : public MpGuiBase {
public:
    enum Pin : int32_t { PIN_FIRST = 0, PIN_SECOND = 1, PIN_THIRD = 2 };

    explicit ZorSplitterGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        first_.Initialise(this, PIN_FIRST, &ZorSplitterGui::onFirst);
        second_.Initialise(this, PIN_SECOND, &ZorSplitterGui::onSecond);
        third_.Initialise(this, PIN_THIRD, &ZorSplitterGui::onThird);
    }

private:
    void onFirst() {
        second_ = first_;
        third_ = first_;
    }
    void onSecond() {
        first_ = second_;
        third_ = second_;
    }
    void onThird() {
        first_ = third_;
        second_ = third_;
    }

    MpGuiPin<T> first_;  // 0
    MpGuiPin<T> second_; // 1
    MpGuiPin<T> third_;  // 2
};

using ZorFloatsplitterGui = ZorSplitterGui<float>;
using ZorIntsplitterGui = ZorSplitterGui<int32_t>;

// "My ZOR Bool swap": whichever switch is reported while both are on stays on; the other goes
// off. It never switches a pin on.
class ZorBoolSwapGui final : public MpGuiBase {
public:
    enum Pin : int32_t { PIN_FIRST = 0, PIN_SECOND = 1 };

    explicit ZorBoolSwapGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        first_.Initialise(this, PIN_FIRST, &ZorBoolSwapGui::onFirst);
        second_.Initialise(this, PIN_SECOND, &ZorBoolSwapGui::onSecond);
    }

private:
    // The middle case (reported pin off, other pin on) leaves the other pin alone; every other
    // case writes off to it, which sends something only when it held a byte other than 0.
    static void keepExclusive(const MpGuiPin<bool>& reported, MpGuiPin<bool>& other) {
        if (reported.IsFalse() && other.IsTrue()) {
            return;
        }
        other.SetValue(false);
    }
    void onFirst() { keepExclusive(first_, second_); }
    void onSecond() { keepExclusive(second_, first_); }

    MpGuiPin<bool> first_;  // 0
    MpGuiPin<bool> second_; // 1
};

const int32_t registered[] = {
    registerGuiModule<ZorBoolSplitGui>(u"My ZOR Bool Split"),
    registerGuiModule<ZorBoolSwapGui>(u"My ZOR Bool swap"),
    registerGuiModule<ZorFloatsplitterGui>(u"My ZOR FloatSplitter"),
    registerGuiModule<ZorIntsplitterGui>(u"My ZOR IntSplitter"),
};

} // namespace
} // namespace guitools
