// The base of every GUI-side module. The host talks to it through IMpUserInterface: it stores a
// pin value (SetPinValue) and then tells the module (NotifyPinUpdate), which runs the pin's
// callback. The module's pins live in the module; the table here only finds them by id.
#pragma once

#include "sdk3/IMpGuiHost.h"
#include "sdk3/IMpUserInterface.h"

#include <map>

namespace mp {

class MpGuiPinBase;

class MpGuiBase : public IMpUserInterface {
public:
    // Asks hostObject for IMpGuiHost; throws when the host does not offer it (CreateModule turns
    // that into STATUS_FAILED).
    explicit MpGuiBase(IMpUnknown* hostObject);
    MpGuiBase(const MpGuiBase&) = delete;
    MpGuiBase& operator=(const MpGuiBase&) = delete;

    // IMpUnknown
    int32_t MP_STDCALL QueryInterface(const MpGuid* iid, void** object) override;
    int32_t MP_STDCALL AddRef() override;
    int32_t MP_STDCALL Release() override;
    // IMpUserInterface
    int32_t MP_STDCALL Activate() override;
    int32_t MP_STDCALL SetPinValue(int32_t pinId, int32_t voice, int32_t size,
                                   const void* data) override;
    int32_t MP_STDCALL NotifyPinUpdate(int32_t pinId, int32_t voice) override;
    int32_t MP_STDCALL ReservedThreeArg(int32_t a, int32_t b, int32_t c) override;
    int32_t MP_STDCALL ReservedNoArg() override;
    int32_t MP_STDCALL ReservedIntArg(int32_t a) override;

    // Comes after the interface slots, so the host's slot numbers are untouched.
    virtual ~MpGuiBase();

    // The host's GUI services (never null once constructed).
    IMpGuiHost* getHost() const { return host; }

    // Enters a pin under id; a second pin under the same id is ignored (the first one stays).
    void registerPin(int32_t id, MpGuiPinBase* pin);

private:
    IMpGuiHost* host = nullptr;
    int32_t refCount_ = 0;
    std::map<int32_t, MpGuiPinBase*> pins_; // not owned: the pins are members of the module
};

// A pin callback: a member function of the owning module without arguments.
using MpGuiCallback = void (MpGuiBase::*)();

} // namespace mp

#include "sdk3/MpGuiPin.h"
