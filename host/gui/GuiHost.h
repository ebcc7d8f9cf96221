// The host's GUI-side services (IMpGuiHost) for one GUI module: every pin value the module sends,
// recorded in order with its bytes, the host's copy of each pin (the last value the host reported
// or the module sent), and file services.
//
// The host owns it; AddRef/Release only count. Offer it to a module through a HostObject:
//     host.offer(mp::MP_IID_GUI_HOST, static_cast<mp::IMpGuiHost*>(&guiHost));
#pragma once

#include "host/common/FileServices.h"
#include "sdk3/IMpGuiHost.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace plughost::gui {

// A pin value as bytes, read as the GUI pin types.
struct GuiPinBytes {
    std::vector<uint8_t> bytes;

    // int32 / float: 0 unless exactly 4 bytes. bool: the byte as sent (a 4-byte value counts as
    // an int32 compared with 0). text: size / 2 characters.
    int32_t intValue() const;
    float floatValue() const;
    uint8_t boolByte() const;
    std::u16string textValue() const;

    static GuiPinBytes ofInt(int32_t v);
    static GuiPinBytes ofFloat(float v);
    static GuiPinBytes ofBool(bool v);
    static GuiPinBytes ofText(const std::u16string& v);
};

// One SendGuiPinValue call.
struct GuiPinSend {
    int32_t pinId = 0;
    int32_t voice = 0;
    GuiPinBytes value;
};

class GuiHost : public mp::IMpGuiHost {
public:
    GuiHost() = default;
    GuiHost(const GuiHost&) = delete;
    GuiHost& operator=(const GuiHost&) = delete;
    virtual ~GuiHost() = default;

    // IMpUnknown: answers IMpUnknown and IMpGuiHost.
    int32_t MP_STDCALL QueryInterface(const mp::MpGuid* iid, void** object) override;
    int32_t MP_STDCALL AddRef() override { return ++references_; }
    int32_t MP_STDCALL Release() override;
    // Recorded in sends() and copied into the pin copy; the bytes are copied during the call.
    int32_t MP_STDCALL SendGuiPinValue(int32_t pinId, int32_t size, const void* data,
                                       int32_t voice) override;
    // Resolved against files().
    int32_t MP_STDCALL findFullPath(const char16_t* fileName, int32_t capacity,
                                    char16_t* fullPath) override;
    int32_t MP_STDCALL openHostFile(const char16_t* fileName, mp::HostFile** file) override;
    // Slots the modules never use: counted, STATUS_UNSUPPORTED.
    int32_t MP_STDCALL unusedSlot4() override { return unexpected(); }
    int32_t MP_STDCALL unusedSlot5() override { return unexpected(); }
    int32_t MP_STDCALL unusedSlot6() override { return unexpected(); }
    int32_t MP_STDCALL unusedSlot7() override { return unexpected(); }
    int32_t MP_STDCALL unusedSlot8() override { return unexpected(); }
    int32_t MP_STDCALL unusedSlot9() override { return unexpected(); }
    int32_t MP_STDCALL unusedSlot11() override { return unexpected(); }
    int32_t MP_STDCALL unusedSlot12() override { return unexpected(); }

    common::FileServices& files() { return fileServices_; }

    const std::vector<GuiPinSend>& sends() const { return recorded_; }
    std::vector<GuiPinSend> sendsFor(int32_t pinId) const;
    void clearSends() { recorded_.clear(); }

    // The host's copy of a pin: the last value reported to the module or sent by it; null when
    // neither happened yet.
    const GuiPinBytes* pinCopy(int32_t pinId) const;
    void setPinCopy(int32_t pinId, GuiPinBytes value) { pins_[pinId] = std::move(value); }

    int32_t referenceCount() const { return references_; }
    int32_t releaseCalls() const { return releases_; }
    int32_t unexpectedCalls() const { return unexpectedCount_; }
    // Pin values with a voice other than 0 (the modules always send voice 0).
    int32_t nonZeroVoiceSends() const;

private:
    int32_t unexpected() {
        ++unexpectedCount_;
        return mp::STATUS_UNSUPPORTED;
    }

    int32_t references_ = 0;
    int32_t releases_ = 0;
    int32_t unexpectedCount_ = 0;
    std::vector<GuiPinSend> recorded_;
    std::map<int32_t, GuiPinBytes> pins_;
    common::FileServices fileServices_;
};

} // namespace plughost::gui
