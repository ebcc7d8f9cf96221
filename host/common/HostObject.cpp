/*
 * Keeps the offered services in a list, where a later offer of an iid overwrites the earlier one
 * in place. QueryInterface answers the base interface with the object itself; any other iid gets a
 * matching offered service, with its AddRef called.
 */
#include "host/common/HostObject.h"

namespace plughost::common {

void HostObject::offer(const mp::MpGuid& iid, mp::IMpUnknown* service) {
    for (Offer& o : offers_) {
        if (mp::sameGuid(o.iid, iid)) {
            o.service = service;
            return;
        }
    }
    offers_.push_back({iid, service});
}

int32_t HostObject::QueryInterface(const mp::MpGuid* iid, void** object) {
    if (mp::sameGuid(*iid, mp::MP_IID_UNKNOWN)) {
        *object = static_cast<mp::IMpUnknown*>(this);
        AddRef();
        return mp::STATUS_OK;
    }
    for (const Offer& o : offers_) {
        // An offer whose service is null counts as absent, so the query falls through to
        // unsupported.
        if (mp::sameGuid(o.iid, *iid) && o.service != nullptr) {
            *object = o.service;
            o.service->AddRef();
            return mp::STATUS_OK;
        }
    }
    *object = nullptr;
    return mp::STATUS_UNSUPPORTED;
}

} // namespace plughost::common
