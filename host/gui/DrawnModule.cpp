/*
 * Turns text into pin bytes and drives one GUI module of a plug-in. create offers the GUI host and
 * the DrawingHost, then keeps two references, the user interface and the composited graphics,
 * which the destructor releases. Pin reports, sizing, placing and painting all go through those
 * references.
 */
#include "host/gui/DrawnModule.h"

#include "host/common/Utf16.h"
#include "host/newer/NewerPlugin.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace plughost::gui {
namespace {

template <typename T> void appendBytes(std::vector<uint8_t>& bytes, T value) {
    // bytes ends up holding exactly the value's own bytes in native order; anything it held before
    // is overwritten.
    bytes.resize(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
}

bool parseLong(const std::string& text, long& value) {
    // strtol would take an empty string with end at its terminator and yield 0, so an empty string
    // is rejected first.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    // Base 0 reads "255" as decimal, "0x1FF" as 511 and a leading 0 as octal. errno flags
    // out-of-range input, and an end short of the terminator rejects trailing text.
    value = std::strtol(text.c_str(), &end, 0);
    return errno == 0 && end != nullptr && *end == '\0';
}

} // namespace

bool encodePinValue(int32_t datatype, const std::string& text, std::vector<uint8_t>& bytes) {
    switch (datatype) {
    case mp::PDT_FLOAT: {
        if (text.empty()) {
            return false;
        }
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (end == nullptr || *end != '\0') {
            return false;
        }
        appendBytes(bytes, static_cast<float>(value));
        return true;
    }
    case mp::PDT_INT:
    case mp::PDT_ENUM: {
        long value = 0;
        // long can be wider than 32 bits, so values outside int32 are refused rather than
        // truncated.
        if (!parseLong(text, value) || value < INT32_MIN || value > INT32_MAX) {
            return false;
        }
        appendBytes(bytes, static_cast<int32_t>(value));
        return true;
    }
    case mp::PDT_BOOL: {
        long value = 0;
        if (!parseLong(text, value)) {
            return false;
        }
        // Any non-zero value, for example "2", becomes the single byte 1.
        appendBytes(bytes, static_cast<uint8_t>(value != 0));
        return true;
    }
    case mp::PDT_TEXT: {
        const std::u16string wide = common::toUtf16(text);
        // Two bytes per UTF-16 unit, native order, no terminator; empty text leaves bytes empty.
        bytes.resize(wide.size() * 2);
        if (!wide.empty()) {
            std::memcpy(bytes.data(), wide.data(), bytes.size());
        }
        return true;
    }
    default:
        return false;
    }
}

std::unique_ptr<DrawnModule> DrawnModule::create(const newer::NewerPlugin& plugin,
                                                 const std::u16string& id, std::string& error) {
    std::unique_ptr<DrawnModule> module(new DrawnModule());
    // Offered before createModule, which hands the module this host object.
    module->host_.offer(mp::MP_IID_GUI_HOST, static_cast<mp::IMpGuiHost*>(&module->gui_));
    module->host_.offer(mp::SE_IID_GRAPHICS_COMPOSITED_HOST, &module->drawing_);

    mp::IMpUnknown* created = nullptr;
    const int32_t status = plugin.createModule(id, mp::MP_KIND_GUI, &module->host_, &created);
    if (status != mp::STATUS_OK || created == nullptr) {
        error = "cannot create GUI module \"" + common::toUtf8(id) + "\" (status " +
                std::to_string(status) + ")";
        // Each early return drops the unique_ptr, and the destructor releases whatever references
        // were taken so far.
        return nullptr;
    }
    // CreateModule hands out the module's IMpUnknown, which is its IMpUserInterface.
    void* ui = nullptr;
    created->QueryInterface(&mp::MP_IID_USER_INTERFACE, &ui);
    // A successful QueryInterface adds its own reference, so the one from creation is given back
    // here.
    created->Release();
    module->userInterface_ = static_cast<mp::IMpUserInterface*>(ui);
    if (module->userInterface_ == nullptr) {
        error = "module \"" + common::toUtf8(id) + "\" has no GUI interface";
        return nullptr;
    }
    module->userInterface_->Activate();
    void* drawn = nullptr;
    module->userInterface_->QueryInterface(&mp::SE_IID_GRAPHICS_COMPOSITED, &drawn);
    module->composited_ = static_cast<mp::ISeGraphicsComposited*>(drawn);
    if (module->composited_ == nullptr) {
        error = "module \"" + common::toUtf8(id) + "\" does not draw";
        return nullptr;
    }
    return module;
}

DrawnModule::~DrawnModule() {
    if (composited_ != nullptr) {
        composited_->Release();
    }
    if (userInterface_ != nullptr) {
        userInterface_->Release();
    }
}

int32_t DrawnModule::reportPin(int32_t pinId, const std::vector<uint8_t>& bytes) {
    const int32_t stored = userInterface_->SetPinValue(pinId, 0, static_cast<int32_t>(bytes.size()),
                                                       bytes.empty() ? nullptr : bytes.data());
    const int32_t notified = userInterface_->NotifyPinUpdate(pinId, 0);
    // NotifyPinUpdate runs even when SetPinValue failed; the store's status wins when it is
    // non-zero.
    return stored != mp::STATUS_OK ? stored : notified;
}

int32_t DrawnModule::reportFloat(int32_t pinId, float value) {
    std::vector<uint8_t> bytes;
    appendBytes(bytes, value);
    return reportPin(pinId, bytes);
}

int32_t DrawnModule::reportInt(int32_t pinId, int32_t value) {
    std::vector<uint8_t> bytes;
    appendBytes(bytes, value);
    return reportPin(pinId, bytes);
}

mp::MpSize DrawnModule::chooseAndPlace(int32_t width, int32_t height) {
    mp::MpSize chosen{width, height};
    // chosen starts as the offered size, so a module that leaves it alone is placed at that size.
    composited_->ChooseSize(width, height, &chosen);
    composited_->Place(0, chosen.second, 0, chosen.first);
    return chosen;
}

std::unique_ptr<DrawingSurface> DrawnModule::paint(int32_t width, int32_t height) const {
    auto surface = std::make_unique<DrawingSurface>(width, height);
    // Paint's status is not checked; the surface is returned as painted.
    composited_->Paint(surface->deviceContext());
    return surface;
}

} // namespace plughost::gui
