/*
 * Answers interface queries for the drawing host and counts redraw requests, keeping a separate
 * count of those that name an area.
 */
#include "host/gui/DrawingHost.h"

namespace plughost::gui {

int32_t DrawingHost::QueryInterface(const mp::MpGuid* iid, void** object) {
    if (object == nullptr) {
        return mp::STATUS_UNSUPPORTED;
    }
    if (iid != nullptr && (mp::sameGuid(*iid, mp::MP_IID_UNKNOWN) ||
                           mp::sameGuid(*iid, mp::SE_IID_GRAPHICS_COMPOSITED_HOST))) {
        *object = static_cast<mp::ISeGraphicsCompositedHost*>(this);
        // The reference count rises with each interface handed out and falls with the caller's
        // matching Release.
        AddRef();
        return mp::STATUS_OK;
    }
    *object = nullptr;
    return mp::STATUS_UNSUPPORTED;
}

int32_t DrawingHost::RequestRedraw(const void* area) {
    ++requests_;
    if (area != nullptr) {
        ++partialRequests_;
    }
    return mp::STATUS_OK;
}

} // namespace plughost::gui
