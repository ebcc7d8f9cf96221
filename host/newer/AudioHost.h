// The host's processing-side services (IMpAudioHost) for one module: block size, sample rate,
// file services, and a record of every call the module makes, in order, with its time and bytes,
// so tests can assert exact sequences ("pin 4 sent 3 at 10, then pin 6 stopped streaming").
//
// The host owns it; AddRef/Release only count. Offer it to a module through a HostObject:
//     host.offer(mp::MP_IID_AUDIO_HOST, static_cast<mp::IMpAudioHost*>(&audioHost));
#pragma once

#include "host/common/FileServices.h"
#include "sdk3/IMpAudioHost.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plughost {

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

class AudioHost : public mp::IMpAudioHost {
public:
    explicit AudioHost(int32_t blockSize = 64, float sampleRate = 44100.0f)
        : blockSize(blockSize), sampleRate(sampleRate) {}
    AudioHost(const AudioHost&) = delete;
    AudioHost& operator=(const AudioHost&) = delete;
    virtual ~AudioHost() = default;

    // IMpUnknown: answers IMpUnknown and IMpAudioHost.
    int32_t MP_STDCALL QueryInterface(const mp::MpGuid* iid, void** object) override;
    int32_t MP_STDCALL AddRef() override;
    int32_t MP_STDCALL Release() override;
    // IMpAudioHost: recorded in calls().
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

    void setBlockSize(int32_t size) { blockSize = size; }
    void setSampleRate(float rate) { sampleRate = rate; }
    int32_t getBlockSize() const { return blockSize; }
    float getSampleRate() const { return sampleRate; }
    FileServices& files() { return fileServices; }

    // The block counter stamped on recorded calls; the ProcessingDriver advances it.
    void setCurrentBlock(int32_t block) { currentBlock = block; }
    int32_t getCurrentBlock() const { return currentBlock; }

    const std::vector<AudioHostCall>& calls() const { return recorded; }
    // Only the calls of one kind (e.g. every PinValue), in order; or those for one pin.
    std::vector<AudioHostCall> callsOf(AudioHostCall::Kind kind) const;
    std::vector<AudioHostCall> callsFor(AudioHostCall::Kind kind, int32_t pinId) const;
    void clearCalls() { recorded.clear(); }

    int32_t referenceCount() const { return references; }
    int32_t releaseCalls() const { return releases; }
    // RequestSleep calls so far (also kept in calls()).
    int32_t sleepRequests() const { return sleeps; }

private:
    int32_t blockSize;
    float sampleRate;
    int32_t currentBlock = 0;
    int32_t references = 0;
    int32_t releases = 0;
    int32_t sleeps = 0;
    std::vector<AudioHostCall> recorded;
    FileServices fileServices;
};

} // namespace plughost
