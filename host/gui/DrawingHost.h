// The host's drawing services (ISeGraphicsCompositedHost) for one drawing module: it counts the
// module's redraw requests. Like the real host, it repaints in its own time: whoever drives the
// UI loop calls the module's Paint after requests have arrived.
//
// The host owns it; AddRef/Release only count. Offer it to a module through a HostObject:
//     host.offer(mp::SE_IID_GRAPHICS_COMPOSITED_HOST, &drawingHost);
#pragma once

#include "sdk3/ISeGraphicsComposited.h"

#include <cstdint>

namespace plughost::gui {

class DrawingHost : public mp::ISeGraphicsCompositedHost {
public:
    DrawingHost() = default;
    DrawingHost(const DrawingHost&) = delete;
    DrawingHost& operator=(const DrawingHost&) = delete;
    virtual ~DrawingHost() = default;

    // IMpUnknown: answers IMpUnknown and ISeGraphicsCompositedHost.
    int32_t MP_STDCALL QueryInterface(const mp::MpGuid* iid, void** object) override;
    int32_t MP_STDCALL AddRef() override { return ++references_; }
    int32_t MP_STDCALL Release() override { return --references_; }
    // Slots the modules never use.
    int32_t MP_STDCALL unusedSlot3() override { return mp::STATUS_UNSUPPORTED; }
    int32_t MP_STDCALL unusedSlot4() override { return mp::STATUS_UNSUPPORTED; }
    int32_t MP_STDCALL unusedSlot5() override { return mp::STATUS_UNSUPPORTED; }
    // Counted; area is remembered only as "whole module" (null) or not.
    int32_t MP_STDCALL RequestRedraw(const void* area) override;

    int32_t redrawRequests() const { return requests_; }
    // Requests that named an area instead of the whole module.
    int32_t partialRedrawRequests() const { return partialRequests_; }
    int32_t referenceCount() const { return references_; }

private:
    int32_t references_ = 0;
    int32_t requests_ = 0;
    int32_t partialRequests_ = 0;
};

} // namespace plughost::gui
