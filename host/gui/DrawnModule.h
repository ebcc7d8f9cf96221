// One drawing module as the host holds it: created GUI side through the plug-in's factory with a
// host object that offers the GUI host and a DrawingHost, and reached through both of its
// interfaces (IMpUserInterface for pins, ISeGraphicsComposited for size, placement, attachment
// and painting). Destroying it releases both references, which destroys the module.
#pragma once

#include "host/common/HostObject.h"
#include "host/common/ModuleDescription.h"
#include "host/gui/DrawingHost.h"
#include "host/gui/DrawingSurface.h"
#include "host/gui/GuiHost.h"
#include "sdk3/IMpUserInterface.h"
#include "sdk3/ISeGraphicsComposited.h"

#include <memory>
#include <string>
#include <vector>

namespace plughost::newer {
class NewerPlugin;
}

namespace plughost::gui {

// The bytes a pin of the given datatype receives for a value written as text: float "0.25",
// int "255" or "0x1FF", bool "0"/"1", text as is (UTF-16). False when the text is not a value of
// that type.
bool encodePinValue(int32_t datatype, const std::string& text, std::vector<uint8_t>& bytes);

class DrawnModule {
public:
    // Creates module id (kind 1) of plugin, calls Activate and asks the module for
    // ISeGraphicsComposited. Null with a one-line error when creation fails or the module does
    // not draw.
    static std::unique_ptr<DrawnModule> create(const newer::NewerPlugin& plugin,
                                               const std::u16string& id, std::string& error);
    ~DrawnModule();
    DrawnModule(const DrawnModule&) = delete;
    DrawnModule& operator=(const DrawnModule&) = delete;

    mp::IMpUserInterface* ui() const { return userInterface_; }
    mp::ISeGraphicsComposited* graphics() const { return composited_; }
    DrawingHost& drawingHost() { return drawing_; }
    GuiHost& guiHost() { return gui_; }
    common::HostObject& hostObject() { return host_; }

    // SetPinValue then NotifyPinUpdate, as the host reports a value. Returns the first non-zero
    // status (or 0).
    int32_t reportPin(int32_t pinId, const std::vector<uint8_t>& bytes);
    int32_t reportFloat(int32_t pinId, float value);
    int32_t reportInt(int32_t pinId, int32_t value);

    // ChooseSize with the offered size, then Place with the chosen one as (top, bottom, left,
    // right) = (0, height, 0, width). Returns the chosen size.
    mp::MpSize chooseAndPlace(int32_t width, int32_t height);

    // Paints the module into a fresh transparent surface of the given size.
    std::unique_ptr<DrawingSurface> paint(int32_t width, int32_t height) const;

private:
    DrawnModule() = default;

    common::HostObject host_;
    GuiHost gui_;
    DrawingHost drawing_;
    mp::IMpUserInterface* userInterface_ = nullptr;   // the reference CreateModule handed out
    mp::ISeGraphicsComposited* composited_ = nullptr; // the reference QueryInterface handed out
};

} // namespace plughost::gui
