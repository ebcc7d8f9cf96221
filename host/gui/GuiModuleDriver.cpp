/*
 * The driver registers the chosen host services on the HostObject before creating the module,
 * because the module receives that object at creation. Afterwards it keeps only the module's
 * IMpUserInterface pointer and owns one reference to it. Each report sends the value with voice 0
 * and then notifies the module, and successful stores update the GuiHost pin copy that pin()
 * reads.
 */
#include "host/gui/GuiModuleDriver.h"

namespace plughost::gui {

// Default Offers mean the GUI host only, without the drawing host.
GuiModuleDriver::GuiModuleDriver(const newer::NewerPlugin& plugin, const std::u16string& id)
    : GuiModuleDriver(plugin, id, Offers{}) {}

GuiModuleDriver::GuiModuleDriver(const newer::NewerPlugin& plugin, const std::u16string& id,
                                 Offers offers) {
    if (offers.guiHost) {
        object_.offer(mp::MP_IID_GUI_HOST, static_cast<mp::IMpGuiHost*>(&guiHost_));
    }
    if (offers.drawingHost) {
        object_.offer(mp::SE_IID_GRAPHICS_COMPOSITED_HOST,
                      static_cast<mp::ISeGraphicsCompositedHost*>(&drawingHost_));
    }
    mp::IMpUnknown* created = nullptr;
    status_ = plugin.createModule(id, mp::MP_KIND_GUI, &object_, &created);
    // On failure ui_ stays null, and status_ keeps the plugin's status, or STATUS_OK when no
    // object came back.
    if (status_ != mp::STATUS_OK || created == nullptr) {
        return;
    }
    // Work through the interface the module itself hands out, then drop the extra reference.
    void* found = nullptr;
    if (created->QueryInterface(&mp::MP_IID_USER_INTERFACE, &found) == mp::STATUS_OK &&
        found != nullptr) {
        ui_ = static_cast<mp::IMpUserInterface*>(found);
        // This drops the reference QueryInterface added, leaving ui_ with the one createModule
        // returned; the destructor releases that one.
        ui_->Release();
    } else {
        // Creation succeeded but the object has no user interface, so it is released and the
        // status becomes STATUS_UNSUPPORTED.
        created->Release();
        status_ = mp::STATUS_UNSUPPORTED;
    }
}

GuiModuleDriver::~GuiModuleDriver() {
    if (ui_ != nullptr) {
        ui_->Release();
    }
}

int32_t GuiModuleDriver::activate() {
    return ui_->Activate();
}

int32_t GuiModuleDriver::report(int32_t pinId, const GuiPinBytes& value) {
    return reportRaw(pinId, static_cast<int32_t>(value.bytes.size()), value.bytes.data());
}

int32_t GuiModuleDriver::reportRaw(int32_t pinId, int32_t size, const void* data) {
    const int32_t stored = ui_->SetPinValue(pinId, 0, size, data);
    if (stored == mp::STATUS_OK) {
        GuiPinBytes copy;
        const auto* bytes = static_cast<const uint8_t*>(data);
        // A size of 0 or less stores empty bytes.
        copy.bytes.assign(bytes, bytes + (size > 0 ? size : 0));
        guiHost_.setPinCopy(pinId, std::move(copy));
    }
    // The notify is sent even when the store failed. If SetPinValue returns OK and NotifyPinUpdate
    // fails, the notify's status is returned.
    const int32_t notified = ui_->NotifyPinUpdate(pinId, 0);
    return stored != mp::STATUS_OK ? stored : notified;
}

GuiPinBytes GuiModuleDriver::pin(int32_t pinId) const {
    const GuiPinBytes* copy = guiHost_.pinCopy(pinId);
    return copy != nullptr ? *copy : GuiPinBytes{};
}

} // namespace plughost::gui
