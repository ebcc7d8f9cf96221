// Splits, splitters and the switch swap: one value fanned out to several pins, two sources merged
// into one, and two switches kept from being on together.
#include "guitools/GuiModule.h"

namespace guitools {
namespace {

// "My ZOR Bool Split": pins 0 and 1 both feed pin 2; the last report wins.
class ZorBoolSplitGui final : public MpGuiBase {
public:
    enum Pin : int32_t { pinFirstSource = 0, pinSecondSource = 1, pinTarget = 2 };

    explicit ZorBoolSplitGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        firstSource.Initialise(this, pinFirstSource, &ZorBoolSplitGui::onFirstSource);
        secondSource.Initialise(this, pinSecondSource, &ZorBoolSplitGui::onSecondSource);
        target.Initialise(this, pinTarget, nullptr);
    }

private:
    void onFirstSource() { target = firstSource; }
    void onSecondSource() { target = secondSource; }

    MpGuiPin<bool> firstSource;  // 0
    MpGuiPin<bool> secondSource; // 1
    MpGuiPin<bool> target;       // 2
};

// "My ZOR FloatSplitter", "My ZOR IntSplitter": three linked pins; a report on one is copied to
// the other two in index order.
template <typename T> class ZorSplitterGui final : public MpGuiBase {
public:
    enum Pin : int32_t { pinFirst = 0, pinSecond = 1, pinThird = 2 };

    explicit ZorSplitterGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        first.Initialise(this, pinFirst, &ZorSplitterGui::onFirst);
        second.Initialise(this, pinSecond, &ZorSplitterGui::onSecond);
        third.Initialise(this, pinThird, &ZorSplitterGui::onThird);
    }

private:
    void onFirst() {
        second = first;
        third = first;
    }
    void onSecond() {
        first = second;
        third = second;
    }
    void onThird() {
        first = third;
        second = third;
    }

    MpGuiPin<T> first;  // 0
    MpGuiPin<T> second; // 1
    MpGuiPin<T> third;  // 2
};

using ZorFloatsplitterGui = ZorSplitterGui<float>;
using ZorIntsplitterGui = ZorSplitterGui<int32_t>;

// "My ZOR Bool swap": whichever switch is reported while both are on stays on; the other goes
// off. It never switches a pin on.
class ZorBoolSwapGui final : public MpGuiBase {
public:
    enum Pin : int32_t { pinFirst = 0, pinSecond = 1 };

    explicit ZorBoolSwapGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        first.Initialise(this, pinFirst, &ZorBoolSwapGui::onFirst);
        second.Initialise(this, pinSecond, &ZorBoolSwapGui::onSecond);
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
    void onFirst() { keepExclusive(first, second); }
    void onSecond() { keepExclusive(second, first); }

    MpGuiPin<bool> first;  // 0
    MpGuiPin<bool> second; // 1
};

const int32_t registered[] = {
    registerGuiModule<ZorBoolSplitGui>(u"My ZOR Bool Split"),
    registerGuiModule<ZorBoolSwapGui>(u"My ZOR Bool swap"),
    registerGuiModule<ZorFloatsplitterGui>(u"My ZOR FloatSplitter"),
    registerGuiModule<ZorIntsplitterGui>(u"My ZOR IntSplitter"),
};

} // namespace
} // namespace guitools
