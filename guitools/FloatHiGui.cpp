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
    enum Pin : int32_t { pinValue = 0, pinDecimals = 1, pinShownText = 2, pinHoldOff = 3 };

    explicit ZorFloathiGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        value.Initialise(this, pinValue, &ZorFloathiGui::onValue);
        decimals.Initialise(this, pinDecimals, &ZorFloathiGui::onDecimals);
        shownText.Initialise(this, pinShownText, &ZorFloathiGui::onShownText);
        holdOff.Initialise(this, pinHoldOff, &ZorFloathiGui::onHoldOff);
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
        const float v = value.Value();
        const float t = parse(shownText.Value());
        // With the hold on, the text never shows less than what it shows already.
        const float s = holdOff.IsTrue() ? v : (v > t ? v : t);
        int32_t d = decimals.Value();
        if (d == automaticDecimals) {
            d = decimalsFor(s);
        }
        // Any other negative count is "%.*f"'s default precision; see formatFixed.
        const Text text = formatFixed(static_cast<double>(s), d, maxTextLength);
        lastShown = parse(text);
        shownText.SetValue(text);
    }

    // A text coming back that reads as the number last shown is our own; anything else was typed.
    void onShownText() {
        const float t = parse(shownText.Value());
        if (t != lastShown) {
            value.SetValue(t);
            lastShown = t;
        }
    }

    MpGuiPin<float> value;      // 0
    MpGuiPin<int32_t> decimals; // 1
    MpGuiPin<Text> shownText;   // 2
    MpGuiPin<bool> holdOff;     // 3
    // The number last written to pin 2, read back from that text. NaN until something is shown:
    // it equals no parsed number (parsing never yields NaN), so the first typed number is taken.
    float lastShown = std::numeric_limits<float>::quiet_NaN();
};

const int32_t registered = registerGuiModule<ZorFloathiGui>(u"My ZOR FloatHi");

} // namespace
} // namespace guitools
