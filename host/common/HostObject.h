// The object the host passes to CreateModule. A module asks it for the host interfaces it needs
// (IMpAudioHost, IMpGuiHost, ISeGraphicsCompositedHost); it answers with whichever were offered.
// The host owns it: AddRef/Release only count, the object lives as long as its owner keeps it.
#pragma once

#include "sdk3/IMpUnknown.h"

#include <vector>

namespace plughost::common {

class HostObject : public mp::IMpUnknown {
public:
    HostObject() = default;
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;
    virtual ~HostObject() = default;

    // Makes iid answerable with service (not owned; it must outlive every module created with
    // this object). A later offer of the same iid replaces the earlier one.
    void offer(const mp::MpGuid& iid, mp::IMpUnknown* service);

    // IMpUnknown itself, or an offered service after calling its AddRef.
    int32_t MP_STDCALL QueryInterface(const mp::MpGuid* iid, void** object) override;
    int32_t MP_STDCALL AddRef() override { return ++references_; }
    int32_t MP_STDCALL Release() override { return --references_; }

    int32_t referenceCount() const { return references_; }

private:
    struct Offer {
        mp::MpGuid iid;
        mp::IMpUnknown* service;
    };
    std::vector<Offer> offers_;
    int32_t references_ = 0;
};

} // namespace plughost::common
