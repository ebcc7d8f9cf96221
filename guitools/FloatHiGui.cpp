// "My ZOR FloatHi": shows a float as text with automatic or fixed decimals, holds the highest
// value shown, and takes a number typed into the text back onto the value pin.
#include "guitools/GuiModule.h"
#include "guitools/NumberText.h"

#include <cmath>
#include <limits>

namespace guitools {
namespace {

class ZorFloathiGui final : public MpGuiBase {
public:
    enum Pin : int32_t { PIN_VALUE = 0, PIN_DECIMALS = 1, PIN_SHOWN_TEXT = 2, PIN_HOLD_OFF = 3 };

    explicit ZorFloathiGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        value_.Initialise(this, PIN_VALUE, &ZorFloathiGui::onValue);
        decimals_.Initialise(this, PIN_DECIMALS, &ZorFloathiGui::onDecimals);
        shownText_.Initialise(this, PIN_SHOWN_TEXT, &ZorFloathiGui::onShownText);
        holdOff_.Initialise(this, PIN_HOLD_OFF, &ZorFloathiGui::onHoldOff);
    }

private:
    // The shown text is limited to 49 characters.
    static constexpr size_t maxTextLength = 49;
    static constexpr int32_t automaticDecimals = -1;

    static float parse(const Text& text) { return static_cast<float>(parseDecimalPrefix(text)); }

    // Decimals for a magnitude when chosen automatically.
    static int32_t decimalsFor(float shown) {
        const float a = std::fabs(shown);
        if (a == 0.0f) {
            return 1;
        }
        if (a < 0.1) {
            return 4;
        }
        if (a <= 10.0) {
            return 2;
        }
        if (a <= 100.0) {
            return 1;
        }
        return 0;
    }

    void onValue() { show(); }
    void onDecimals() { show(); }
    void onHoldOff() { show(); }

    void show() {
        const float v = value_.Value();
        const float t = parse(shownText_.Value());
        // With the hold on, the text never shows less than what it shows already.
        const float s = holdOff_.IsTrue() ? v : (v > t ? v : t);
        int32_t d = decimals_.Value();
        if (d == automaticDecimals) {
            d = decimalsFor(s);
        }
        // Any other negative count is "%.*f"'s default precision; see formatFixed.
        const Text text = formatFixed(static_cast<double>(s), d, maxTextLength);
        lastShown_ = parse(text);
        shownText_.SetValue(text);
    }

    // A text coming back that reads as the number last shown is our own; anything else was typed.
    void onShownText() {
        const float t = parse(shownText_.Value());
        if (t != lastShown_) {
            value_.SetValue(t);
            lastShown_ = t;
        }
    }

    MpGuiPin<float> value_;      // 0
    MpGuiPin<int32_t> decimals_; // 1
    MpGuiPin<Text> shownText_;   // 2
    MpGuiPin<bool> holdOff_;     // 3
    // The number last written to pin 2, read back from that text. NaN until something is shown:
    // it equals no parsed number (parsing never yields NaN), so the first typed number is taken.
    float lastShown_ = std::numeric_limits<float>::quiet_NaN();
};

const int32_t registered = registerGuiModule<ZorFloathiGui>(u"My ZOR FloatHi");

} // namespace
} // namespace guitools
