/*
 * Acts as the host object a plugin calls back into through IMpAudioHost. It answers block size and
 * sample rate queries, passes file lookups to fileServices_, passes pin values on to an optional
 * sink, and keeps streaming flags for low pin ids. It also counts references, releases and sleep
 * requests. While recording_ is set, each pin value, pin streaming and sleep call is appended to
 * recorded_, tagged with currentBlock_. callsOf and callsFor filter that log afterwards.
 */
#include "host/newer/AudioHost.h"

#include <cstring>

namespace plughost::newer {

// Returns 0 unless there are exactly four bytes. memcpy reads them in host byte order with no
// alignment requirement.
int32_t intFromBytes(std::span<const uint8_t> bytes) {
    int32_t v = 0;
    if (bytes.size() == sizeof v) {
        std::memcpy(&v, bytes.data(), sizeof v);
    }
    return v;
}

int32_t AudioHostCall::intValue() const {
    return intFromBytes(bytes);
}

float AudioHostCall::floatValue() const {
    float v = 0;
    if (bytes.size() == sizeof v) {
        std::memcpy(&v, bytes.data(), sizeof v);
    }
    return v;
}

std::u16string AudioHostCall::textValue() const {
    // Two bytes make one UTF-16 unit and an odd trailing byte is dropped; for example, 5 bytes
    // give 2 characters.
    std::u16string text(bytes.size() / 2, u'\0');
    if (!text.empty()) {
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
    }
    return text;
}

int32_t AudioHost::QueryInterface(const mp::MpGuid* iid, void** object) {
    // The same interface pointer answers both the unknown and the audio host ids. A reference is
    // added because the caller releases what it receives; any other id leaves object null.
    if (mp::sameGuid(*iid, mp::MP_IID_UNKNOWN) || mp::sameGuid(*iid, mp::MP_IID_AUDIO_HOST)) {
        *object = static_cast<mp::IMpAudioHost*>(this);
        AddRef();
        return mp::STATUS_OK;
    }
    *object = nullptr;
    return mp::STATUS_UNSUPPORTED;
}

int32_t AudioHost::AddRef() {
    return ++references_;
}

int32_t AudioHost::Release() {
    ++releases_;
    // Only counts down and destroys nothing when the count reaches zero. releases_ tallies every
    // call separately.
    return --references_;
}

int32_t AudioHost::SendPinValue(int32_t time, int32_t pinId, int32_t size, const void* data) {
    // The span stays empty when size is 0 or less, or data is null, so neither the log nor the
    // sink reads from data.
    std::span<const uint8_t> bytes;
    if (size > 0 && data != nullptr) {
        bytes =
            std::span<const uint8_t>(static_cast<const uint8_t*>(data), static_cast<size_t>(size));
    }
    if (recording_) {
        // The bytes are copied so that the log does not depend on the plugin's buffer after the
        // call returns.
        recorded_.push_back({AudioHostCall::Kind::PinValue, currentBlock_, time, pinId,
                             std::vector<uint8_t>(bytes.begin(), bytes.end()), false});
    }
    if (sink_ != nullptr) {
        sink_->pinValue(time, pinId, bytes);
    }
    return mp::STATUS_OK;
}

int32_t AudioHost::SendPinStreaming(int32_t time, int32_t pinId, int32_t streaming) {
    // The bitset only covers ids 0 to kTrackedPins - 1. Calls for other ids are still recorded.
    if (pinId >= 0 && pinId < kTrackedPins) {
        streamingPins_.set(static_cast<size_t>(pinId), streaming != 0);
    }
    if (recording_) {
        recorded_.push_back(
            {AudioHostCall::Kind::PinStreaming, currentBlock_, time, pinId, {}, streaming != 0});
    }
    return mp::STATUS_OK;
}

int32_t AudioHost::RequestSleep() {
    ++sleeps_;
    if (recording_) {
        recorded_.push_back({AudioHostCall::Kind::Sleep, currentBlock_, 0, 0, {}, false});
    }
    return mp::STATUS_OK;
}

int32_t AudioHost::GetBlockSize(int32_t* size) {
    *size = blockSize_;
    return mp::STATUS_OK;
}

int32_t AudioHost::GetSampleRate(float* rate) {
    *rate = sampleRate_;
    return mp::STATUS_OK;
}

int32_t AudioHost::findFullPath(const char16_t* fileName, int32_t capacity, char16_t* fullPath) {
    return fileServices_.findFullPath(fileName, capacity, fullPath);
}

int32_t AudioHost::openHostFile(const char16_t* fileName, mp::HostFile** file) {
    return fileServices_.openHostFile(fileName, file);
}

std::vector<AudioHostCall> AudioHost::callsOf(AudioHostCall::Kind kind) const {
    std::vector<AudioHostCall> out;
    for (const AudioHostCall& c : recorded_) {
        if (c.kind == kind) {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<AudioHostCall> AudioHost::callsFor(AudioHostCall::Kind kind, int32_t pinId) const {
    std::vector<AudioHostCall> out;
    for (const AudioHostCall& c : recorded_) {
        // A call must match both the kind and the pin id.
        if (c.kind == kind && c.pinId == pinId) {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace plughost::newer
