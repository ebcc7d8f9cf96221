// Value-to-index controls: a float value and the position of the table entry it equals, so that a
// list or switch control can drive a continuous parameter and follow it back. Floats are compared
// exactly (32-bit equality, no tolerance). Each table has a no-match index equal to its number of
// entries; an index outside the table is answered by writing the no-match index back.
#include "guitools/GuiModule.h"

#include <array>
#include <cstddef>

namespace guitools {
namespace {

// Value to index: the no-match index goes out first, then the first (lowest) matching index.
// So a match seen while the index pin held something else reaches the host as two values, and
// no match at all sends the no-match index at most once.
template <size_t N>
void showIndexOf(const MpGuiPin<float>& value, MpGuiPin<int32_t>& index,
                 const std::array<float, N>& table) {
    constexpr int32_t noMatch = static_cast<int32_t>(N);
    index.SetValue(noMatch);
    for (size_t i = 0; i < N; ++i) {
        if (table[i] == value.Value()) {
            index.SetValue(static_cast<int32_t>(i));
            return;
        }
    }
}

// Index to value: a valid index writes its entry and leaves the index pin alone; any other index
// only writes the no-match index back.
template <size_t N>
void showEntryAt(MpGuiPin<float>& value, MpGuiPin<int32_t>& index,
                 const std::array<float, N>& table) {
    constexpr int32_t noMatch = static_cast<int32_t>(N);
    const int32_t i = index.Value();
    if (i >= 0 && i < noMatch) {
        value.SetValue(table[static_cast<size_t>(i)]);
    } else {
        index.SetValue(noMatch);
    }
}

template <size_t N> std::array<float, N> valuesOf(const std::array<MpGuiPin<float>, N>& pins) {
    std::array<float, N> values{};
    for (size_t i = 0; i < N; ++i) {
        values[i] = pins[i].Value();
    }
    return values;
}

// "My ZOR RCtrl" (6 entries) and "My ZOR RCtrl9" (9 entries): the table is held on pins 2 on.
template <size_t N> class ZorRctrlTableGui final : public MpGuiBase {
public:
    enum Pin : int32_t { pinValue = 0, pinIndex = 1, pinFirstEntry = 2 };

    explicit ZorRctrlTableGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        value.Initialise(this, pinValue, &ZorRctrlTableGui::onValue);
        index.Initialise(this, pinIndex, &ZorRctrlTableGui::onIndex);
        for (size_t i = 0; i < N; ++i) {
            entries[i].Initialise(this, pinFirstEntry + static_cast<int32_t>(i), nullptr);
        }
    }

private:
    void onValue() { showIndexOf(value, index, valuesOf(entries)); }
    void onIndex() { showEntryAt(value, index, valuesOf(entries)); }

    MpGuiPin<float> value;                  // 0
    MpGuiPin<int32_t> index;                // 1
    std::array<MpGuiPin<float>, N> entries; // 2 .. N + 1: entries for indices 0 .. N - 1
};

using ZorRctrlGui = ZorRctrlTableGui<6>;

using ZorRctrl9Gui = ZorRctrlTableGui<9>;

// "My ZOR Pan Ctrl" and "ZOR Oct Ctrl": the same with a fixed table.
constexpr std::array<float, 3> kPanTable = {-5.0f, 0.0f, 5.0f};
constexpr std::array<float, 5> kOctaveTable = {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f};

template <const auto& table> class ZorFixedTableGui final : public MpGuiBase {
public:
    enum Pin : int32_t { pinValue = 0, pinIndex = 1 };

    explicit ZorFixedTableGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        value.Initialise(this, pinValue, &ZorFixedTableGui::onValue);
        index.Initialise(this, pinIndex, &ZorFixedTableGui::onIndex);
    }

private:
    void onValue() { showIndexOf(value, index, table); }
    void onIndex() { showEntryAt(value, index, table); }

    MpGuiPin<float> value;   // 0
    MpGuiPin<int32_t> index; // 1
};

using ZorPanCtrlGui = ZorFixedTableGui<kPanTable>;

using ZorOctCtrlGui = ZorFixedTableGui<kOctaveTable>;

// "My ZOR RCtrlSync": a tempo-synchronised rate. The index picks a divisor; the rate is the tempo
// in beats per second divided by it. Only a report on the index recomputes the rate.
class ZorRctrlSyncGui final : public MpGuiBase {
public:
    static constexpr size_t kDivisors = 10;
    enum Pin : int32_t { pinRate = 0, pinIndex = 1, pinFirstDivisor = 2, pinTempo = 12 };

    explicit ZorRctrlSyncGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        rate.Initialise(this, pinRate, nullptr);
        index.Initialise(this, pinIndex, &ZorRctrlSyncGui::onIndex);
        for (size_t i = 0; i < kDivisors; ++i) {
            divisors[i].Initialise(this, pinFirstDivisor + static_cast<int32_t>(i), nullptr);
        }
        tempo.Initialise(this, pinTempo, nullptr);
    }

private:
    // One sixtieth as a 32-bit float: beats per minute to beats per second.
    static constexpr float kPerMinute = 0.016666668f;

    void onIndex() {
        const float beatsPerSecond = tempo.Value() * kPerMinute;
        const int32_t i = index.Value();
        if (i >= 0 && i < static_cast<int32_t>(kDivisors)) {
            // A divisor of 0 gives an infinite or NaN rate, written like any other.
            const float newRate = beatsPerSecond / divisors[static_cast<size_t>(i)].Value();
            rate.SetValue(newRate);
        } else {
            index.SetValue(static_cast<int32_t>(kDivisors));
        }
    }

    MpGuiPin<float> rate;                            // 0 (written only)
    MpGuiPin<int32_t> index;                         // 1
    std::array<MpGuiPin<float>, kDivisors> divisors; // 2 .. 11: divisors for indices 0 .. 9
    MpGuiPin<float> tempo;                           // 12: beats per minute
};

// "My ZOR Int Scaller": a switch chooses one of two integers; a result equal to the second one
// sets the switch back to 1, anything else to 0.
class ZorIntScallerGui final : public MpGuiBase {
public:
    enum Pin : int32_t { pinSwitch = 0, pinResult = 1, pinValueOff = 2, pinValueOn = 3 };

    explicit ZorIntScallerGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        switchValue.Initialise(this, pinSwitch, &ZorIntScallerGui::onSwitch);
        result.Initialise(this, pinResult, &ZorIntScallerGui::onResult);
        valueOff.Initialise(this, pinValueOff, nullptr);
        valueOn.Initialise(this, pinValueOn, nullptr);
    }

private:
    void onSwitch() { result = switchValue.Value() == 0 ? valueOff : valueOn; }
    void onResult() { switchValue.SetValue(result.Value() == valueOn.Value() ? 1 : 0); }

    MpGuiPin<int32_t> switchValue; // 0
    MpGuiPin<int32_t> result;      // 1
    MpGuiPin<int32_t> valueOff;    // 2: result for switch 0
    MpGuiPin<int32_t> valueOn;     // 3: result for any other switch
};

// "My ZOR Selectable Int to Bool ": true while the two integers differ.
class ZorSelectableIntToBoolGui final : public MpGuiBase {
public:
    enum Pin : int32_t { pinFirst = 0, pinDiffers = 1, pinSecond = 2 };

    explicit ZorSelectableIntToBoolGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        first.Initialise(this, pinFirst, &ZorSelectableIntToBoolGui::onOperand);
        differs.Initialise(this, pinDiffers, nullptr);
        second.Initialise(this, pinSecond, &ZorSelectableIntToBoolGui::onOperand);
    }

private:
    void onOperand() { differs.SetValue(first.Value() != second.Value()); }

    MpGuiPin<int32_t> first;  // 0
    MpGuiPin<bool> differs;   // 1
    MpGuiPin<int32_t> second; // 2
};

const int32_t registered[] = {
    registerGuiModule<ZorRctrlGui>(u"My ZOR RCtrl"),
    registerGuiModule<ZorRctrl9Gui>(u"My ZOR RCtrl9"),
    registerGuiModule<ZorRctrlSyncGui>(u"My ZOR RCtrlSync"),
    registerGuiModule<ZorPanCtrlGui>(u"My ZOR Pan Ctrl"),
    registerGuiModule<ZorOctCtrlGui>(u"ZOR Oct Ctrl"),
    registerGuiModule<ZorIntScallerGui>(u"My ZOR Int Scaller"),
    registerGuiModule<ZorSelectableIntToBoolGui>(u"My ZOR Selectable Int to Bool "),
};

} // namespace
} // namespace guitools
