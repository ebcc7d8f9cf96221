/*
 * Adds composited graphics to the GUI base. Construction needs both the GUI host and the
 * composited graphics host, and throws otherwise. The class keeps its own reference count, and
 * QueryInterface answers both the graphics and the user-interface ids. ChooseSize clamps the
 * requested size, and Place stores the four values unchanged.
 */
#include "sdk3/composited/SeGuiCompositedGfxBase.h"

#include <algorithm>
#include <stdexcept>

namespace mp {

SeGuiCompositedGfxBase::SeGuiCompositedGfxBase(IMpUnknown* hostObject) : MpGuiBase(hostObject) {
    void* found = nullptr;
    if (hostObject != nullptr) {
        hostObject->QueryInterface(&SE_IID_GRAPHICS_COMPOSITED_HOST, &found);
    }
    graphicsHost = static_cast<ISeGraphicsCompositedHost*>(found);
    if (graphicsHost == nullptr) {
        throw std::runtime_error("host Interfaces not supported");
    }
}

// Releases the graphics host taken in the constructor; the base destructor then releases the GUI
// host.
SeGuiCompositedGfxBase::~SeGuiCompositedGfxBase() {
    graphicsHost->Release();
}

// A null object pointer is refused without writing anything, and *object is cleared first so that
// every later refusal leaves it null.
int32_t SeGuiCompositedGfxBase::QueryInterface(const MpGuid* iid, void** object) {
    if (object == nullptr) {
        return STATUS_UNSUPPORTED;
    }
    *object = nullptr;
    if (iid == nullptr) {
        return STATUS_UNSUPPORTED;
    }
    if (sameGuid(*iid, SE_IID_GRAPHICS_COMPOSITED)) {
        *object = static_cast<ISeGraphicsComposited*>(this);
    } else if (sameGuid(*iid, MP_IID_UNKNOWN) || sameGuid(*iid, MP_IID_USER_INTERFACE)) {
        *object = static_cast<IMpUserInterface*>(this);
    } else {
        return STATUS_UNSUPPORTED;
    }
    AddRef();
    return STATUS_OK;
}

int32_t SeGuiCompositedGfxBase::AddRef() {
    return ++refCount_;
}

// The count is read into a local before delete, so the return value does not come from the deleted
// object.
int32_t SeGuiCompositedGfxBase::Release() {
    const int32_t count = --refCount_;
    if (count == 0) {
        delete this;
    }
    return count;
}

int32_t SeGuiCompositedGfxBase::Paint(void* /*deviceContext*/) {
    return STATUS_OK;
}

// With minimumSize 10 and maximumSize 100, a request of 5 by 300 becomes 10 by 100; std::clamp
// needs minimumSize not above maximumSize.
int32_t SeGuiCompositedGfxBase::ChooseSize(int32_t first, int32_t second, MpSize* chosen) {
    if (chosen != nullptr) {
        chosen->first = std::clamp(first, minimumSize, maximumSize);
        chosen->second = std::clamp(second, minimumSize, maximumSize);
    }
    return STATUS_OK;
}

int32_t SeGuiCompositedGfxBase::Place(int32_t r0, int32_t r1, int32_t r2, int32_t r3) {
    placement = Placement{r0, r1, r2, r3};
    return STATUS_OK;
}

int32_t SeGuiCompositedGfxBase::OnAttach() {
    return STATUS_OK;
}
int32_t SeGuiCompositedGfxBase::OnDetach() {
    return STATUS_OK;
}
int32_t SeGuiCompositedGfxBase::Reserved1(int32_t, int32_t, int32_t) {
    return STATUS_OK;
}
int32_t SeGuiCompositedGfxBase::Reserved2(int32_t, int32_t, int32_t) {
    return STATUS_OK;
}
int32_t SeGuiCompositedGfxBase::Reserved3(int32_t, int32_t, int32_t) {
    return STATUS_OK;
}

} // namespace mp
