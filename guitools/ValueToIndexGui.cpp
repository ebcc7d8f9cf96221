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
    enum Pin : int32_t { PIN_VALUE = 0, PIN_INDEX = 1, PIN_FIRST_ENTRY = 2 };

    explicit ZorRctrlTableGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        value_.Initialise(this, PIN_VALUE, &ZorRctrlTableGui::onValue);
        index_.Initialise(this, PIN_INDEX, &ZorRctrlTableGui::onIndex);
        for (size_t i = 0; i < N; ++i) {
            entries_[i].Initialise(this, PIN_FIRST_ENTRY + static_cast<int32_t>(i), nullptr);
        }
    }

private:
    void onValue() { showIndexOf(value_, index_, valuesOf(entries_)); }
    void onIndex() { showEntryAt(value_, index_, valuesOf(entries_)); }

    MpGuiPin<float> value_;                  // 0
    MpGuiPin<int32_t> index_;                // 1
    std::array<MpGuiPin<float>, N> entries_; // 2 .. N + 1: entries for indices 0 .. N - 1
};

using ZorRctrlGui = ZorRctrlTableGui<6>;

using ZorRctrl9Gui = ZorRctrlTableGui<9>;

// "My ZOR Pan Ctrl" and "ZOR Oct Ctrl": the same with a fixed table.
constexpr std::array<float, 3> kPanTable = {-5.0f, 0.0f, 5.0f};
constexpr std::array<float, 5> kOctaveTable = {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f};

template <const auto& table> class ZorFixedTableGui final : public MpGuiBase {
public:
    enum Pin : int32_t { PIN_VALUE = 0, PIN_INDEX = 1 };

    explicit ZorFixedTableGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        value_.Initialise(this, PIN_VALUE, &ZorFixedTableGui::onValue);
        index_.Initialise(this, PIN_INDEX, &ZorFixedTableGui::onIndex);
    }

private:
    void onValue() { showIndexOf(value_, index_, table); }
    void onIndex() { showEntryAt(value_, index_, table); }

    MpGuiPin<float> value_;   // 0
    MpGuiPin<int32_t> index_; // 1
};

using ZorPanCtrlGui = ZorFixedTableGui<kPanTable>;

using ZorOctCtrlGui = ZorFixedTableGui<kOctaveTable>;

// "My ZOR RCtrlSync": a tempo-synchronised rate. The index picks a divisor; the rate is the tempo
// in beats per second divided by it. Only a report on the index recomputes the rate.
class ZorRctrlSyncGui final : public MpGuiBase {
public:
    static constexpr size_t kDivisors = 10;
    enum Pin : int32_t { PIN_RATE = 0, PIN_INDEX = 1, PIN_FIRST_DIVISOR = 2, PIN_TEMPO = 12 };

    explicit ZorRctrlSyncGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        rate_.Initialise(this, PIN_RATE, nullptr);
        index_.Initialise(this, PIN_INDEX, &ZorRctrlSyncGui::onIndex);
        for (size_t i = 0; i < kDivisors; ++i) {
            divisors_[i].Initialise(this, PIN_FIRST_DIVISOR + static_cast<int32_t>(i), nullptr);
        }
        tempo_.Initialise(this, PIN_TEMPO, nullptr);
    }

private:
    // One sixtieth as a 32-bit float: beats per minute to beats per second.
    static constexpr float kPerMinute = 0.016666668f;

    void onIndex() {
        const float beatsPerSecond = tempo_.Value() * kPerMinute;
        const int32_t i = index_.Value();
        if (i >= 0 && i < static_cast<int32_t>(kDivisors)) {
            // A divisor of 0 gives an infinite or NaN rate, written like any other.
            const float newRate = beatsPerSecond / divisors_[static_cast<size_t>(i)].Value();
            rate_.SetValue(newRate);
        } else {
            index_.SetValue(static_cast<int32_t>(kDivisors));
        }
    }

    MpGuiPin<float> rate_;                            // 0 (written only)
    MpGuiPin<int32_t> index_;                         // 1
    std::array<MpGuiPin<float>, kDivisors> divisors_; // 2 .. 11: divisors for indices 0 .. 9
    MpGuiPin<float> tempo_;                           // 12: beats per minute
};

// "My ZOR Int Scaller": a switch chooses one of two integers; a result equal to the second one
// sets the switch back to 1, anything else to 0.
class ZorIntScallerGui final : public MpGuiBase {
public:
    enum Pin : int32_t { PIN_SWITCH = 0, PIN_RESULT = 1, PIN_VALUE_OFF = 2, PIN_VALUE_ON = 3 };

    explicit ZorIntScallerGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        switchValue_.Initialise(this, PIN_SWITCH, &ZorIntScallerGui::onSwitch);
        result_.Initialise(this, PIN_RESULT, &ZorIntScallerGui::onResult);
        valueOff_.Initialise(this, PIN_VALUE_OFF, nullptr);
        valueOn_.Initialise(this, PIN_VALUE_ON, nullptr);
    }

private:
    void onSwitch() { result_ = switchValue_.Value() == 0 ? valueOff_ : valueOn_; }
    void onResult() { switchValue_.SetValue(result_.Value() == valueOn_.Value() ? 1 : 0); }

    MpGuiPin<int32_t> switchValue_; // 0
    MpGuiPin<int32_t> result_;      // 1
    MpGuiPin<int32_t> valueOff_;    // 2: result for switch 0
    MpGuiPin<int32_t> valueOn_;     // 3: result for any other switch
};

// "My ZOR Selectable Int to Bool ": true while the two integers differ.
class ZorSelectableIntToBoolGui final : public MpGuiBase {
public:
    enum Pin : int32_t { PIN_FIRST = 0, PIN_DIFFERS = 1, PIN_SECOND = 2 };

    explicit ZorSelectableIntToBoolGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        first_.Initialise(this, PIN_FIRST, &ZorSelectableIntToBoolGui::onOperand);
        differs_.Initialise(this, PIN_DIFFERS, nullptr);
        second_.Initialise(this, PIN_SECOND, &ZorSelectableIntToBoolGui::onOperand);
    }

private:
    void onOperand() { differs_.SetValue(first_.Value() != second_.Value()); }

    MpGuiPin<int32_t> first_;  // 0
    MpGuiPin<bool> differs_;   // 1
    MpGuiPin<int32_t> second_; // 2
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
