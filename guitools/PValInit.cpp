// "ZOR PValInit": every report on the trigger copies the source to the target.
#include "guitools/GuiModule.h"

namespace guitools {
namespace {

class PValInit final : public MpGuiBase {
public:
    enum Pin : int32_t { pinTrigger = 0, pinSource = 1, pinTarget = 2 };

    explicit PValInit(mp::IMpUnknown* host) : MpGuiBase(host) {
        trigger.Initialise(this, pinTrigger, &PValInit::onTrigger);
        source.Initialise(this, pinSource, nullptr);
        target.Initialise(this, pinTarget, nullptr);
    }

private:
    void onTrigger() { target = source; }

    MpGuiPin<int32_t> trigger; // 0
    MpGuiPin<float> source;    // 1
    MpGuiPin<float> target;    // 2
};

const int32_t registered = registerGuiModule<PValInit>(u"ZOR PValInit");

} // namespace
} // namespace guitools
