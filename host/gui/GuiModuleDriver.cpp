#include "host/gui/GuiModuleDriver.h"

namespace plughost {

GuiModuleDriver::GuiModuleDriver(const NewerPlugin& plugin, const std::u16string& id)
    : GuiModuleDriver(plugin, id, Offers{}) {}

GuiModuleDriver::GuiModuleDriver(const NewerPlugin& plugin, const std::u16string& id,
                                 Offers offers) {
    if (offers.guiHost) {
        object.offer(mp::MP_IID_GUI_HOST, static_cast<mp::IMpGuiHost*>(&guiHost));
    }
    if (offers.drawingHost) {
        object.offer(mp::SE_IID_GRAPHICS_COMPOSITED_HOST,
                     static_cast<mp::ISeGraphicsCompositedHost*>(&drawingHost));
    }
    mp::IMpUnknown* created = nullptr;
    status = plugin.createModule(id, mp::MP_KIND_GUI, &object, &created);
    if (status != mp::STATUS_OK || created == nullptr) {
        return;
    }
    // Work through the interface the module itself hands out, then drop the extra reference.
    void* found = nullptr;
    if (created->QueryInterface(&mp::MP_IID_USER_INTERFACE, &found) == mp::STATUS_OK &&
        found != nullptr) {
        ui = static_cast<mp::IMpUserInterface*>(found);
        ui->Release();
    } else {
        created->Release();
        status = mp::STATUS_UNSUPPORTED;
    }
}

GuiModuleDriver::~GuiModuleDriver() {
    if (ui != nullptr) {
        ui->Release();
    }
}

int32_t GuiModuleDriver::activate() {
    return ui->Activate();
}

int32_t GuiModuleDriver::report(int32_t pinId, const GuiPinBytes& value) {
    return reportRaw(pinId, static_cast<int32_t>(value.bytes.size()), value.bytes.data());
}

int32_t GuiModuleDriver::reportRaw(int32_t pinId, int32_t size, const void* data) {
    const int32_t stored = ui->SetPinValue(pinId, 0, size, data);
    if (stored == mp::STATUS_OK) {
        GuiPinBytes copy;
        const auto* bytes = static_cast<const uint8_t*>(data);
        copy.bytes.assign(bytes, bytes + (size > 0 ? size : 0));
        guiHost.setPinCopy(pinId, std::move(copy));
    }
    const int32_t notified = ui->NotifyPinUpdate(pinId, 0);
    return stored != mp::STATUS_OK ? stored : notified;
}

GuiPinBytes GuiModuleDriver::pin(int32_t pinId) const {
    const GuiPinBytes* copy = guiHost.pinCopy(pinId);
    return copy != nullptr ? *copy : GuiPinBytes{};
}

} // namespace plughost
