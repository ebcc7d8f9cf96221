// The GUI base of modules that paint inside the host's panel. Next to IMpUserInterface it offers
// ISeGraphicsComposited, through which the host chooses the module's size, places it, has it
// paint, and attaches/detaches it. Both interfaces share one reference count and answer
// QueryInterface alike.
#pragma once

#include "sdk3/ISeGraphicsComposited.h"
#include "sdk3/MpGuiBase.h"

namespace mp {

class SeGuiCompositedGfxBase : public MpGuiBase, public ISeGraphicsComposited {
public:
    // Smallest and largest size a module accepts in either dimension.
    static constexpr int32_t minimumSize = 15;
    static constexpr int32_t maximumSize = 100;

    // Asks hostObject for IMpGuiHost (MpGuiBase) and ISeGraphicsCompositedHost; throws when the
    // host lacks either (CreateModule turns that into STATUS_FAILED).
    explicit SeGuiCompositedGfxBase(IMpUnknown* hostObject);
    // Gives back the drawing host's reference taken in the constructor (as MpGuiBase does for its
    // GUI host), so the host's count balances.
    ~SeGuiCompositedGfxBase() override;

    // IMpUnknown, shared by both interfaces.
    int32_t MP_STDCALL QueryInterface(const MpGuid* iid, void** object) override;
    int32_t MP_STDCALL AddRef() override;
    int32_t MP_STDCALL Release() override;

    // ISeGraphicsComposited
    int32_t MP_STDCALL Paint(void* deviceContext) override;
    int32_t MP_STDCALL ChooseSize(int32_t first, int32_t second, MpSize* chosen) override;
    int32_t MP_STDCALL Place(int32_t r0, int32_t r1, int32_t r2, int32_t r3) override;
    int32_t MP_STDCALL OnAttach() override;
    int32_t MP_STDCALL OnDetach() override;
    int32_t MP_STDCALL Reserved1(int32_t a, int32_t b, int32_t c) override;
    int32_t MP_STDCALL Reserved2(int32_t a, int32_t b, int32_t c) override;
    int32_t MP_STDCALL Reserved3(int32_t a, int32_t b, int32_t c) override;

    // The host's rectangle, the four values exactly as Place received them.
    struct Placement {
        int32_t r0 = 0;
        int32_t r1 = 0;
        int32_t r2 = 0;
        int32_t r3 = 0;
    };

protected:
    ISeGraphicsCompositedHost* getGraphicsHost() const { return graphicsHost; }
    const Placement& getPlacement() const { return placement; }

private:
    ISeGraphicsCompositedHost* graphicsHost = nullptr; // never null once constructed
    Placement placement;                               // zeros until the first Place
    int32_t refCount_ = 0;
};

} // namespace mp
