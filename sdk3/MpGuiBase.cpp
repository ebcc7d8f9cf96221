/*
 * Implements the GUI module base. The constructor obtains the host's IMpGuiHost or throws. The
 * reference count starts at 0 and deletes the module when it falls back to 0. The host first
 * stores a pin value and then triggers that pin's callback, each time finding the pin by id in the
 * table. Reserved slots simply succeed.
 */
#include "sdk3/MpGuiBase.h"

#include <stdexcept>

namespace mp {

// found stays null both when hostObject is null and when the host refuses the interface, so either
// case throws before any member is used.
MpGuiBase::MpGuiBase(IMpUnknown* hostObject) {
    void* found = nullptr;
    if (hostObject != nullptr) {
        hostObject->QueryInterface(&MP_IID_GUI_HOST, &found);
    }
    if (found == nullptr) {
        throw std::runtime_error("host Interfaces not supported");
    }
    host = static_cast<IMpGuiHost*>(found);
}

MpGuiBase::~MpGuiBase() {
    pins_.clear();
    // QueryInterface handed us a counted reference; give it back so the host's count balances.
    if (host != nullptr) {
        host->Release();
    }
}

// Both accepted ids give the same IMpUserInterface pointer, and each success adds a reference, so
// a module made with count 0 reaches 1 on its first query.
int32_t MpGuiBase::QueryInterface(const MpGuid* iid, void** object) {
    if (sameGuid(*iid, MP_IID_UNKNOWN) || sameGuid(*iid, MP_IID_USER_INTERFACE)) {
        *object = static_cast<IMpUserInterface*>(this);
        AddRef();
        return STATUS_OK;
    }
    *object = nullptr;
    return STATUS_UNSUPPORTED;
}

int32_t MpGuiBase::AddRef() {
    return ++refCount_;
}

// After one QueryInterface and one Release the count goes 1 to 0 and the object is deleted, so the
// caller must not touch it afterwards.
int32_t MpGuiBase::Release() {
    if (--refCount_ == 0) {
        delete this;
        return 0;
    }
    return refCount_;
}

int32_t MpGuiBase::Activate() {
    return STATUS_OK;
}

// An unknown pinId gives STATUS_FAILED. Whether StoreRaw saw a changed value is not passed back;
// the callback runs only when NotifyPinUpdate follows.
int32_t MpGuiBase::SetPinValue(int32_t pinId, int32_t voice, int32_t size, const void* data) {
    const auto it = pins_.find(pinId);
    if (it == pins_.end()) {
        return STATUS_FAILED;
    }
    it->second->StoreRaw(voice, size, data); // the module learns of it in NotifyPinUpdate
    return STATUS_OK;
}

int32_t MpGuiBase::NotifyPinUpdate(int32_t pinId, int32_t voice) {
    const auto it = pins_.find(pinId);
    if (it == pins_.end()) {
        return STATUS_FAILED;
    }
    it->second->Notify(voice);
    return STATUS_OK;
}

int32_t MpGuiBase::ReservedThreeArg(int32_t, int32_t, int32_t) {
    return STATUS_OK;
}
int32_t MpGuiBase::ReservedNoArg() {
    return STATUS_OK;
}
int32_t MpGuiBase::ReservedIntArg(int32_t) {
    return STATUS_OK;
}

void MpGuiBase::registerPin(int32_t id, MpGuiPinBase* pin) {
    pins_.emplace(id, pin);
}

namespace detail {

// owner stays null until the pin's Initialise runs.
void sendGuiPinValue(MpGuiBase* owner, int32_t id, int32_t size, const void* data) {
    if (owner == nullptr) {
        return; // a pin that was never initialised has nowhere to send
    }
    owner->getHost()->SendGuiPinValue(id, size, data, 0);
}

} // namespace detail
} // namespace mp
