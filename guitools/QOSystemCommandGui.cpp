// "QO System Command": opens a file or program with the system's default handler each time the
// button is pressed and released. A full path longer than the 260-character buffer holds (with
// its terminator) opens nothing: cut short, it could name another file.
#include "guitools/GuiModule.h"
#include "platform/OpenWithDefaultHandler.h"

#include <string>

namespace guitools {
namespace {

class QOSystemCommandGui final : public MpGuiBase {
public:
    // Indices 1 and 2 are not used.
    enum Pin : int32_t { PIN_TRIGGER = 0, PIN_TARGET = 3 };

    explicit QOSystemCommandGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        trigger_.Initialise(this, PIN_TRIGGER, &QOSystemCommandGui::onTrigger);
        target_.Initialise(this, PIN_TARGET, nullptr);
    }

private:
    static constexpr int32_t kPathCapacity = 260;

    // Launches on release: the button is false now and was true at the previous report.
    void onTrigger() {
        if (trigger_.IsFalse() && previousTrigger_) {
            launch();
        }
        previousTrigger_ = trigger_.Value();
    }

    void launch() {
        // The buffer is empty until the host fills it, and its last character stays a terminator,
        // so the handler never sees undefined text even when the host cannot resolve the name.
        char16_t fullPath[kPathCapacity] = {};
        getHost()->findFullPath(target_.Value().c_str(), kPathCapacity, fullPath);
        fullPath[kPathCapacity - 1] = 0;
        if (!fitsBuffer(fullPath)) {
            return; // its first 259 characters may name another file: open nothing
        }
        platform::openWithDefaultHandler(fullPath);
    }

    // A full buffer holds either a text of exactly 259 characters or the start of a longer one
    // that the host cut. Only then is the host asked once more, with room for one character
    // more, to tell the two apart.
    bool fitsBuffer(const char16_t (&fullPath)[kPathCapacity]) {
        if (std::char_traits<char16_t>::length(fullPath) < size_t(kPathCapacity - 1)) {
            return true;
        }
        char16_t longer[kPathCapacity + 1] = {};
        getHost()->findFullPath(target_.Value().c_str(), kPathCapacity + 1, longer);
        longer[kPathCapacity] = 0;
        return std::char_traits<char16_t>::length(longer) < size_t(kPathCapacity);
    }

    MpGuiPin<bool> trigger_; // 0
    MpGuiPin<Text> target_;  // 3
    bool previousTrigger_ = false;
};

const int32_t registered = registerGuiModule<QOSystemCommandGui>(u"QO System Command");

} // namespace
} // namespace guitools
