/*
 * Holds the default event passes of processing pins and their binding: PreEvent and PostEvent do
 * nothing, OnEvent calls the registered handler on the module.
 */
#include "sdk3/MpPins.h"

namespace mp {

void MpPinBase::PreEvent(const MpEventRecord*) {}

void MpPinBase::OnEvent(const MpEventRecord* event) {
    if (handler != nullptr) {
        (module->*handler)(event);
    }
}

void MpPinBase::PostEvent(const MpEventRecord*) {}

MpPinHandler MpPinBase::DefaultHandler() const {
    return nullptr;
}

void MpPinBase::registerWith(MpBase* owner, int32_t pinId, MpPinHandler pinHandler) {
    handler = pinHandler;
    // Outputs without a handler keep none; inputs ask DefaultHandler, which answers null here.
    if (handler == nullptr && Direction() == MP_PIN_INPUT) {
        handler = DefaultHandler();
    }
    id = pinId;
    module = owner;
    owner->registerPin(pinId, this);
}

} // namespace mp
