// "QO System Command": opens a file or program with the system's default handler each time the
// button is pressed and released.
#include "guitools/GuiModule.h"
#include "platform/OpenWithDefaultHandler.h"

namespace guitools {
namespace {

class QOSystemCommandGui final : public MpGuiBase {
public:
    // Indices 1 and 2 are not used.
    enum Pin : int32_t { pinTrigger = 0, pinTarget = 3 };

    explicit QOSystemCommandGui(mp::IMpUnknown* host) : MpGuiBase(host) {
        trigger.Initialise(this, pinTrigger, &QOSystemCommandGui::onTrigger);
        target.Initialise(this, pinTarget, nullptr);
    }

private:
    static constexpr int32_t kPathCapacity = 260;

    // Launches on release: the button is false now and was true at the previous report.
    void onTrigger() {
        if (trigger.IsFalse() && previousTrigger) {
            launch();
        }
        previousTrigger = trigger.Value();
    }

    void launch() {
        // The buffer is empty until the host fills it, and its last character stays a terminator,
        // so the handler never sees undefined text even when the host cannot resolve the name.
        char16_t fullPath[kPathCapacity] = {};
        getHost()->findFullPath(target.Value().c_str(), kPathCapacity, fullPath);
        fullPath[kPathCapacity - 1] = 0;
        platform::openWithDefaultHandler(fullPath);
    }

    MpGuiPin<bool> trigger; // 0
    MpGuiPin<Text> target;  // 3
    bool previousTrigger = false;
};

const int32_t registered = registerGuiModule<QOSystemCommandGui>(u"QO System Command");

} // namespace
} // namespace guitools
