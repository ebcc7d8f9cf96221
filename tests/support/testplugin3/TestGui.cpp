// The GUI side of "Test Both Kinds": a GUI module without pins, so one identifier fills both
// registry slots. Its base refuses a host without the GUI host interface.
#include "sdk3/MpFactory.h"
#include "sdk3/MpGuiBase.h"

namespace testplugin3 {
namespace {

class TestGui : public mp::MpGuiBase {
public:
    explicit TestGui(mp::IMpUnknown* host) : MpGuiBase(host) {}
};

const int32_t registeredBothGui =
    mp::RegisterModule(u"Test Both Kinds", mp::MP_KIND_GUI, &mp::createModule<TestGui>);

} // namespace
} // namespace testplugin3
