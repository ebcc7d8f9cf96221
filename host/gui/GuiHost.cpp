/*
 * Pin values are kept as raw byte vectors, copied with memcpy in the host's byte order, and read
 * back as int, float, bool or UTF-16 text. GuiHost implements the module-facing calls.
 * SendGuiPinValue copies the module's bytes into an ordered record and into a per-pin map, which
 * the host side also writes through setPinCopy, so queries see the latest value from either side.
 * AddRef and Release only count; nothing is freed through them.
 */
#include "host/gui/GuiHost.h"

#include <cstring>

namespace plughost::gui {

// A size other than exactly 4 yields 0, so a 1-byte bool or a 2-byte text reads as 0 rather than
// as a partial integer.
int32_t GuiPinBytes::intValue() const {
    int32_t v = 0;
    if (bytes.size() == sizeof v) {
        std::memcpy(&v, bytes.data(), sizeof v);
    }
    return v;
}

float GuiPinBytes::floatValue() const {
    float v = 0;
    if (bytes.size() == sizeof v) {
        std::memcpy(&v, bytes.data(), sizeof v);
    }
    return v;
}

// A 4-byte value is read as an int32, so ofInt(2) gives 1. Otherwise the first byte is returned as
// sent, so a 1-byte value of 2 stays 2; empty bytes give 0.
uint8_t GuiPinBytes::boolByte() const {
    if (bytes.size() == 4) {
        return intValue() != 0 ? 1 : 0;
    }
    return bytes.empty() ? 0 : bytes[0];
}

// An odd trailing byte is dropped: 5 bytes give 2 characters.
std::u16string GuiPinBytes::textValue() const {
    std::u16string text(bytes.size() / 2, u'\0');
    if (!text.empty()) {
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
    }
    return text;
}

// The copy is skipped for size 0, so data may then be null.
static GuiPinBytes ofRaw(const void* data, size_t size) {
    GuiPinBytes value;
    value.bytes.resize(size);
    if (size > 0) {
        std::memcpy(value.bytes.data(), data, size);
    }
    return value;
}

GuiPinBytes GuiPinBytes::ofInt(int32_t v) {
    return ofRaw(&v, sizeof v);
}
GuiPinBytes GuiPinBytes::ofFloat(float v) {
    return ofRaw(&v, sizeof v);
}
GuiPinBytes GuiPinBytes::ofBool(bool v) {
    const uint8_t byte = v ? 1 : 0;
    return ofRaw(&byte, 1);
}
GuiPinBytes GuiPinBytes::ofText(const std::u16string& v) {
    return ofRaw(v.data(), v.size() * sizeof(char16_t));
}

// Every successful answer adds one reference, which the caller is expected to Release; any other
// id clears *object.
int32_t GuiHost::QueryInterface(const mp::MpGuid* iid, void** object) {
    if (mp::sameGuid(*iid, mp::MP_IID_UNKNOWN) || mp::sameGuid(*iid, mp::MP_IID_GUI_HOST)) {
        *object = static_cast<mp::IMpGuiHost*>(this);
        AddRef();
        return mp::STATUS_OK;
    }
    *object = nullptr;
    return mp::STATUS_UNSUPPORTED;
}

// Nothing is destroyed here, and the count can go below zero.
int32_t GuiHost::Release() {
    ++releases_;
    return --references_;
}

int32_t GuiHost::SendGuiPinValue(int32_t pinId, int32_t size, const void* data, int32_t voice) {
    GuiPinSend send;
    send.pinId = pinId;
    send.voice = voice;
    // With no size or null data, an empty value is recorded and stored below, so pinCopy then
    // returns a non-null pointer to empty bytes.
    if (size > 0 && data != nullptr) {
        send.value = ofRaw(data, static_cast<size_t>(size));
    }
    // This overwrites what the host last reported, so pinCopy holds whichever side wrote last.
    pins_[pinId] = send.value;
    recorded_.push_back(std::move(send));
    return mp::STATUS_OK;
}

int32_t GuiHost::findFullPath(const char16_t* fileName, int32_t capacity, char16_t* fullPath) {
    return fileServices_.findFullPath(fileName, capacity, fullPath);
}

int32_t GuiHost::openHostFile(const char16_t* fileName, mp::HostFile** file) {
    return fileServices_.openHostFile(fileName, file);
}

// The matches are copies, kept in the order they were sent.
std::vector<GuiPinSend> GuiHost::sendsFor(int32_t pinId) const {
    std::vector<GuiPinSend> found;
    for (const auto& s : recorded_) {
        if (s.pinId == pinId) {
            found.push_back(s);
        }
    }
    return found;
}

const GuiPinBytes* GuiHost::pinCopy(int32_t pinId) const {
    const auto it = pins_.find(pinId);
    return it == pins_.end() ? nullptr : &it->second;
}

int32_t GuiHost::nonZeroVoiceSends() const {
    int32_t count = 0;
    for (const auto& s : recorded_) {
        count += s.voice != 0 ? 1 : 0;
    }
    return count;
}

} // namespace plughost::gui
