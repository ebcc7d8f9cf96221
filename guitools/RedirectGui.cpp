// Redirects: mirror a value between the two pins of a pair. The two-way modules copy in both
// directions; the copy back stops at once because a write equal to the pin's value sends nothing.
// The one-way modules give the second pin of a pair no handler, so nothing flows back.
#include "guitools/GuiModule.h"

namespace guitools {
namespace {

// "My ZOR Bool Redirect", "My ZOR Float Redirect", "My ZOR Text Redirect": two two-way pairs.
template <typename T> class ZorRedirectGui final : public MpGuiBase {
public:
    enum Pin : int32_t { pinFirstA = 0, pinFirstB = 1, pinSecondA = 2, pinSecondB = 3 };

    explicit ZorRedirectGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        firstA.Initialise(this, pinFirstA, &ZorRedirectGui::onFirstA);
        firstB.Initialise(this, pinFirstB, &ZorRedirectGui::onFirstB);
        secondA.Initialise(this, pinSecondA, &ZorRedirectGui::onSecondA);
        secondB.Initialise(this, pinSecondB, &ZorRedirectGui::onSecondB);
    }

private:
    void onFirstA() { firstB = firstA; }
    void onFirstB() { firstA = firstB; }
    void onSecondA() { secondB = secondA; }
    void onSecondB() { secondA = secondB; }

    MpGuiPin<T> firstA;  // 0
    MpGuiPin<T> firstB;  // 1
    MpGuiPin<T> secondA; // 2
    MpGuiPin<T> secondB; // 3
};

using ZorBoolRedirectGui = ZorRedirectGui<bool>;
using ZorFloatRedirectGui = ZorRedirectGui<float>;
using ZorTextRedirectGui = ZorRedirectGui<Text>;

// "My ZOR Bool Redirect Lp1w": pin 0 is copied to pin 1; pin 1 reacts to nothing.
class ZorBoolRedirectLp1wGui final : public MpGuiBase {
public:
    enum Pin : int32_t { pinSource = 0, pinTarget = 1 };

    explicit ZorBoolRedirectLp1wGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        source.Initialise(this, pinSource, &ZorBoolRedirectLp1wGui::onSource);
        target.Initialise(this, pinTarget, nullptr);
    }

private:
    void onSource() { target = source; }

    MpGuiPin<bool> source; // 0
    MpGuiPin<bool> target; // 1
};

// "My ZOR Float Redirect1w": pin 0 to pin 1 and pin 2 to pin 3, never back.
class ZorFloatRedirect1wGui final : public MpGuiBase {
public:
    enum Pin : int32_t {
        pinFirstSource = 0,
        pinFirstTarget = 1,
        pinSecondSource = 2,
        pinSecondTarget = 3
    };

    explicit ZorFloatRedirect1wGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        firstSource.Initialise(this, pinFirstSource, &ZorFloatRedirect1wGui::onFirstSource);
        firstTarget.Initialise(this, pinFirstTarget, nullptr);
        secondSource.Initialise(this, pinSecondSource, &ZorFloatRedirect1wGui::onSecondSource);
        secondTarget.Initialise(this, pinSecondTarget, nullptr);
    }

private:
    void onFirstSource() { firstTarget = firstSource; }
    void onSecondSource() { secondTarget = secondSource; }

    MpGuiPin<float> firstSource;  // 0
    MpGuiPin<float> firstTarget;  // 1
    MpGuiPin<float> secondSource; // 2
    MpGuiPin<float> secondTarget; // 3
};

const int32_t registered[] = {
    registerGuiModule<ZorBoolRedirectGui>(u"My ZOR Bool Redirect"),
    registerGuiModule<ZorBoolRedirectLp1wGui>(u"My ZOR Bool Redirect Lp1w"),
    registerGuiModule<ZorFloatRedirectGui>(u"My ZOR Float Redirect"),
    registerGuiModule<ZorFloatRedirect1wGui>(u"My ZOR Float Redirect1w"),
    registerGuiModule<ZorTextRedirectGui>(u"My ZOR Text Redirect"),
};

} // namespace
} // namespace guitools
