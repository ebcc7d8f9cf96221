// Redirects: mirror a value between the two pins of a pair. The two-way modules copy in both
// directions; the copy back stops at once because a write equal to the pin's value sends nothing.
// The one-way modules give the second pin of a pair no handler, so nothing flows back.
#include "guitools/GuiModule.h"

namespace guitools {
namespace {

// "My ZOR Bool Redirect", "My ZOR Float Redirect", "My ZOR Text Redirect": two two-way pairs.
template <typename T> class ZorRedirectGui final : public MpGuiBase {
public:
    enum Pin : int32_t { PIN_FIRST_A = 0, PIN_FIRST_B = 1, PIN_SECOND_A = 2, PIN_SECOND_B = 3 };

    explicit ZorRedirectGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        firstA_.Initialise(this, PIN_FIRST_A, &ZorRedirectGui::onFirstA);
        firstB_.Initialise(this, PIN_FIRST_B, &ZorRedirectGui::onFirstB);
        secondA_.Initialise(this, PIN_SECOND_A, &ZorRedirectGui::onSecondA);
        secondB_.Initialise(this, PIN_SECOND_B, &ZorRedirectGui::onSecondB);
    }

private:
    void onFirstA() { firstB_ = firstA_; }
    void onFirstB() { firstA_ = firstB_; }
    void onSecondA() { secondB_ = secondA_; }
    void onSecondB() { secondA_ = secondB_; }

    MpGuiPin<T> firstA_;  // 0
    MpGuiPin<T> firstB_;  // 1
    MpGuiPin<T> secondA_; // 2
    MpGuiPin<T> secondB_; // 3
};

using ZorBoolRedirectGui = ZorRedirectGui<bool>;
using ZorFloatRedirectGui = ZorRedirectGui<float>;
using ZorTextRedirectGui = ZorRedirectGui<Text>;

// "My ZOR Bool Redirect Lp1w": pin 0 is copied to pin 1; pin 1 reacts to nothing.
class ZorBoolRedirectLp1wGui final : public MpGuiBase {
public:
    enum Pin : int32_t { PIN_SOURCE = 0, PIN_TARGET = 1 };

    explicit ZorBoolRedirectLp1wGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        source_.Initialise(this, PIN_SOURCE, &ZorBoolRedirectLp1wGui::onSource);
        target_.Initialise(this, PIN_TARGET, nullptr);
    }

private:
    void onSource() { target_ = source_; }

    MpGuiPin<bool> source_; // 0
    MpGuiPin<bool> target_; // 1
};

// "My ZOR Float Redirect1w": pin 0 to pin 1 and pin 2 to pin 3, never back.
class ZorFloatRedirect1wGui final : public MpGuiBase {
public:
    enum Pin : int32_t {
        PIN_FIRST_SOURCE = 0,
        PIN_FIRST_TARGET = 1,
        PIN_SECOND_SOURCE = 2,
        PIN_SECOND_TARGET = 3
    };

    explicit ZorFloatRedirect1wGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        firstSource_.Initialise(this, PIN_FIRST_SOURCE, &ZorFloatRedirect1wGui::onFirstSource);
        firstTarget_.Initialise(this, PIN_FIRST_TARGET, nullptr);
        secondSource_.Initialise(this, PIN_SECOND_SOURCE, &ZorFloatRedirect1wGui::onSecondSource);
        secondTarget_.Initialise(this, PIN_SECOND_TARGET, nullptr);
    }

private:
    void onFirstSource() { firstTarget_ = firstSource_; }
    void onSecondSource() { secondTarget_ = secondSource_; }

    MpGuiPin<float> firstSource_;  // 0
    MpGuiPin<float> firstTarget_;  // 1
    MpGuiPin<float> secondSource_; // 2
    MpGuiPin<float> secondTarget_; // 3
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
