// Drives one GUI module as the host does: creates it (kind 1) with a host object that offers the
// GUI host (and, when asked, the drawing host), calls Activate, reports pin values (SetPinValue
// then NotifyPinUpdate for the same pin) and reads the pins back from the host's copy.
//
//     GuiModuleDriver gui(plugin, u"My ZOR Float Redirect");
//     gui.reportFloat(0, 0.3f);                  // the module writes 0.3 to pin 1
//     gui.host().sends();                        // -> pin 1, 4 bytes
//     gui.floatPin(1);                           // -> 0.3
#pragma once

#include "host/common/HostObject.h"
#include "host/gui/DrawingHost.h"
#include "host/gui/GuiHost.h"
#include "host/newer/NewerPlugin.h"
#include "sdk3/IMpUserInterface.h"

#include <cstdint>
#include <string>

namespace plughost::gui {

class GuiModuleDriver {
public:
    struct Offers {
        bool guiHost = true;
        bool drawingHost = false;
    };

    // Creates the module; createStatus() tells whether that worked (module() is null otherwise).
    GuiModuleDriver(const newer::NewerPlugin& plugin, const std::u16string& id);
    GuiModuleDriver(const newer::NewerPlugin& plugin, const std::u16string& id, Offers offers);
    // Releases the module (its last reference, so it is destroyed).
    ~GuiModuleDriver();
    GuiModuleDriver(const GuiModuleDriver&) = delete;
    GuiModuleDriver& operator=(const GuiModuleDriver&) = delete;

    int32_t createStatus() const { return status_; }
    mp::IMpUserInterface* module() const { return ui_; }
    GuiHost& host() { return guiHost_; }
    DrawingHost& drawing() { return drawingHost_; }
    common::HostObject& hostObject() { return object_; }

    int32_t activate();

    // A report: SetPinValue (the host's copy of the pin takes the value) then NotifyPinUpdate.
    // Returns the first status other than 0, or 0.
    int32_t report(int32_t pinId, const GuiPinBytes& value);
    int32_t reportRaw(int32_t pinId, int32_t size, const void* data);
    int32_t reportInt(int32_t pinId, int32_t v) { return report(pinId, GuiPinBytes::ofInt(v)); }
    int32_t reportFloat(int32_t pinId, float v) { return report(pinId, GuiPinBytes::ofFloat(v)); }
    int32_t reportBool(int32_t pinId, bool v) { return report(pinId, GuiPinBytes::ofBool(v)); }
    int32_t reportText(int32_t pinId, const std::u16string& v) {
        return report(pinId, GuiPinBytes::ofText(v));
    }

    // The host's copy of a pin (last reported or sent value); empty bytes when never set.
    GuiPinBytes pin(int32_t pinId) const;
    int32_t intPin(int32_t pinId) const { return pin(pinId).intValue(); }
    float floatPin(int32_t pinId) const { return pin(pinId).floatValue(); }
    uint8_t boolPin(int32_t pinId) const { return pin(pinId).boolByte(); }
    std::u16string textPin(int32_t pinId) const { return pin(pinId).textValue(); }

private:
    GuiHost guiHost_;
    DrawingHost drawingHost_;
    common::HostObject object_;
    mp::IMpUserInterface* ui_ = nullptr;
    int32_t status_ = mp::STATUS_FAILED;
};

} // namespace plughost::gui
