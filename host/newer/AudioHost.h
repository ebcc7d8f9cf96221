// The host's processing-side services (IMpAudioHost) for one module: block size, sample rate,
// file services, and a record of every call the module makes, in order, with its time and bytes,
// so tests can assert exact sequences ("pin 4 sent 3 at 10, then pin 6 stopped streaming"). A host
// part that passes a module's pin values on (a patch node) gets them through a sink instead.
//
// The host owns it; AddRef/Release only count. Offer it to a module through a HostObject:
//     host.offer(mp::MP_IID_AUDIO_HOST, static_cast<mp::IMpAudioHost*>(&audioHost));
#pragma once

#include "host/common/FileServices.h"
#include "sdk3/IMpAudioHost.h"

#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plughost::newer {

// A pin value's bytes read as int32 (0 unless exactly 4 bytes).
int32_t intFromBytes(std::span<const uint8_t> bytes);

// One call a module made into the audio host.
struct AudioHostCall {
    enum class Kind { PinValue, PinStreaming, Sleep };
    Kind kind;
    int32_t block;              // the host's block counter when the call came
    int32_t time = 0;           // PinValue / PinStreaming: sample position in that block
    int32_t pinId = 0;          // PinValue / PinStreaming
    std::vector<uint8_t> bytes; // PinValue: the value, copied during the call
    bool streaming = false;     // PinStreaming

    // The value bytes read as int32 (0 unless exactly 4 bytes), float, or wide text.
    int32_t intValue() const;
    float floatValue() const;
    std::u16string textValue() const;
};

// Where a module's pin values go as it sends them.
class AudioHostSink {
public:
    virtual ~AudioHostSink() = default;
    // SendPinValue at sample `time` of the block; the bytes are valid during the call.
    virtual void pinValue(int32_t time, int32_t pinId, std::span<const uint8_t> bytes) = 0;
};

class AudioHost : public mp::IMpAudioHost {
public:
    explicit AudioHost(int32_t blockSize = 64, float sampleRate = 44100.0f)
        : blockSize_(blockSize), sampleRate_(sampleRate) {}
    AudioHost(const AudioHost&) = delete;
    AudioHost& operator=(const AudioHost&) = delete;
    virtual ~AudioHost() = default;

    // IMpUnknown: answers IMpUnknown and IMpAudioHost.
    int32_t MP_STDCALL QueryInterface(const mp::MpGuid* iid, void** object) override;
    int32_t MP_STDCALL AddRef() override;
    int32_t MP_STDCALL Release() override;
    // IMpAudioHost: recorded in calls() (while recording); pin values go to the sink too.
    int32_t MP_STDCALL SendPinValue(int32_t time, int32_t pinId, int32_t size,
                                    const void* data) override;
    int32_t MP_STDCALL SendPinStreaming(int32_t time, int32_t pinId, int32_t streaming) override;
    int32_t MP_STDCALL RequestSleep() override;
    int32_t MP_STDCALL GetBlockSize(int32_t* size) override;
    int32_t MP_STDCALL GetSampleRate(float* rate) override;
    // Resolved against files().
    int32_t MP_STDCALL findFullPath(const char16_t* fileName, int32_t capacity,
                                    char16_t* fullPath) override;
    int32_t MP_STDCALL openHostFile(const char16_t* fileName, mp::HostFile** file) override;
    // Slots the modules never use answer STATUS_UNSUPPORTED.
    int32_t MP_STDCALL unusedSlot6() override { return mp::STATUS_UNSUPPORTED; }
    int32_t MP_STDCALL unusedSlot9() override { return mp::STATUS_UNSUPPORTED; }
    int32_t MP_STDCALL unusedSlot10() override { return mp::STATUS_UNSUPPORTED; }
    int32_t MP_STDCALL unusedSlot11() override { return mp::STATUS_UNSUPPORTED; }
    int32_t MP_STDCALL unusedSlot12() override { return mp::STATUS_UNSUPPORTED; }
    int32_t MP_STDCALL unusedSlot13() override { return mp::STATUS_UNSUPPORTED; }
    int32_t MP_STDCALL unusedSlot14() override { return mp::STATUS_UNSUPPORTED; }
    int32_t MP_STDCALL unusedSlot15() override { return mp::STATUS_UNSUPPORTED; }
    int32_t MP_STDCALL unusedSlot16() override { return mp::STATUS_UNSUPPORTED; }

    void setBlockSize(int32_t size) { blockSize_ = size; }
    void setSampleRate(float rate) { sampleRate_ = rate; }
    int32_t getBlockSize() const { return blockSize_; }
    float getSampleRate() const { return sampleRate_; }
    common::FileServices& files() { return fileServices_; }

    // The block counter stamped on recorded calls; the ProcessingDriver advances it.
    void setCurrentBlock(int32_t block) { currentBlock_ = block; }
    int32_t getCurrentBlock() const { return currentBlock_; }

    const std::vector<AudioHostCall>& calls() const { return recorded_; }
    // Only the calls of one kind (e.g. every PinValue), in order; or those for one pin.
    std::vector<AudioHostCall> callsOf(AudioHostCall::Kind kind) const;
    std::vector<AudioHostCall> callsFor(AudioHostCall::Kind kind, int32_t pinId) const;
    void clearCalls() { recorded_.clear(); }
    // Recording is on from the start; a host part that reads its sink turns it off.
    void setRecording(bool on) { recording_ = on; }
    // Hands every pin value to sink as well (null: to none); the sink must outlive the calls.
    void setSink(AudioHostSink* to) { sink_ = to; }

    int32_t referenceCount() const { return references_; }
    int32_t releaseCalls() const { return releases_; }
    // RequestSleep calls so far (also kept in calls() while recording).
    int32_t sleepRequests() const { return sleeps_; }
    // The streaming state the module last sent for a pin (of the first 64), false before any.
    bool streaming(int32_t pinId) const {
        return pinId >= 0 && pinId < kTrackedPins &&
               streamingPins_.test(static_cast<size_t>(pinId));
    }

private:
    int32_t blockSize_;
    float sampleRate_;
    int32_t currentBlock_ = 0;
    int32_t references_ = 0;
    int32_t releases_ = 0;
    int32_t sleeps_ = 0;
    static constexpr int32_t kTrackedPins = 64;
    std::bitset<kTrackedPins> streamingPins_;
    std::vector<AudioHostCall> recorded_;
    bool recording_ = true;
    AudioHostSink* sink_ = nullptr;
    common::FileServices fileServices_;
};

} // namespace plughost::newer
