// Processing pins: members of a module, bound to it and to a pin id with Register. The module
// base routes each pin-addressed event through PreEvent (store), OnEvent (handler) and PostEvent
// (clear the per-group flags). Control pins hold one typed value and send output values to the
// host; audio pins hold the host's sample buffer and a streaming state.
#pragma once

#include "sdk3/MpBase.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

namespace mp {

enum : int32_t {
    MP_PIN_INPUT = 0,
    MP_PIN_OUTPUT = 1,
};

class MpPinBase {
public:
    MpPinBase() = default;
    MpPinBase(const MpPinBase&) = delete;
    MpPinBase& operator=(const MpPinBase&) = delete;
    virtual ~MpPinBase() = default;

    // Audio pins keep the host's buffer; control pins ignore it.
    virtual void AttachBuffer(float* buffer) = 0;
    // Pass 1: store what the event carries.
    virtual void PreEvent(const MpEventRecord* event);
    // Pass 2: the handler, if the module registered one.
    virtual void OnEvent(const MpEventRecord* event);
    // Pass 3: clear the flags that were set for this event group.
    virtual void PostEvent(const MpEventRecord* event);
    virtual int32_t Datatype() const = 0;
    virtual int32_t Direction() const = 0;
    // The handler an input takes when registered without one: none here.
    virtual MpPinHandler DefaultHandler() const;
    // At the start event: control pins send their value, output audio pins declare streaming.
    virtual void SendInitialValue() = 0;

    // Binds the pin to module under id, with an optional handler (a member function of the
    // module taking the event record).
    template <class M = MpBase>
    void Register(MpBase* owner, int32_t pinId,
                  void (M::*pinHandler)(const MpEventRecord*) = nullptr) {
        registerWith(owner, pinId, static_cast<MpPinHandler>(pinHandler));
    }

    int32_t getId() const { return id; }
    MpBase* getModule() const { return module; }

protected:
    void registerWith(MpBase* owner, int32_t pinId, MpPinHandler pinHandler);

    int32_t id = -1;
    MpBase* module = nullptr;
    MpPinHandler handler = nullptr;
};

// A control pin's value handling for its type T (int32 or wide text) and datatype code.
template <class T, int32_t datatype> class MpControlPinBase : public MpPinBase {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, std::u16string>,
                  "control pins hold int32 or wide text");

public:
    void AttachBuffer(float*) override {}
    void PreEvent(const MpEventRecord* event) override {
        if (event->type != EVT_PIN_SET) {
            return;
        }
        if (event->dataPtr != nullptr) {
            StoreRaw(event->size, event->dataPtr);
        } else {
            // Inline values hold at most the record's 8 bytes.
            StoreRaw(std::min<int32_t>(event->size, sizeof event->inlineData), event->inlineData);
        }
        updated = true;
    }
    void PostEvent(const MpEventRecord* event) override {
        if (event->type == EVT_PIN_SET) {
            updated = false;
        }
    }
    int32_t Datatype() const override { return datatype; }
    void SendInitialValue() override { sendValue(); }

    // Stores the value bytes: int32 pins take exactly 4 bytes (other sizes leave the value as it
    // was); wide-text pins take size / 2 characters.
    virtual void StoreRaw(int32_t size, const void* data) {
        if (size < 0 || data == nullptr) {
            return;
        }
        if constexpr (std::is_same_v<T, int>) {
            if (size == static_cast<int32_t>(sizeof(int32_t))) {
                std::memcpy(&value, data, sizeof(int32_t));
            }
        } else {
            value.assign(static_cast<const char16_t*>(data), static_cast<size_t>(size) / 2);
        }
    }
    // Bytes of the value: 4, or 2 per character (no terminating zero).
    virtual int32_t RawSize() const {
        if constexpr (std::is_same_v<T, int>) {
            return static_cast<int32_t>(sizeof(int32_t));
        } else {
            return static_cast<int32_t>(value.size() * sizeof(char16_t));
        }
    }
    virtual const void* RawData() const {
        if constexpr (std::is_same_v<T, int>) {
            return &value;
        } else {
            return value.data();
        }
    }

    const T& Value() const { return value; }
    // True only while the event group that set this pin is being handled.
    bool IsUpdated() const { return updated; }

protected:
    void sendValue() {
        if (module != nullptr && module->getHost() != nullptr) {
            module->getHost()->SendPinValue(module->getBlockPosition(), id, RawSize(), RawData());
        }
    }

    T value{};
    bool updated = false;
};

template <class T, int32_t direction, int32_t datatype>
class MpControlPin : public MpControlPinBase<T, datatype> {
    static_assert(direction == MP_PIN_INPUT || direction == MP_PIN_OUTPUT);

public:
    int32_t Direction() const override { return direction; }

    // Stores and sends a new value at the module's blockPosition; an equal value is neither
    // stored nor sent.
    void SetValue(const T& newValue) {
        if (newValue == this->value) {
            return;
        }
        this->value = newValue;
        this->sendValue();
    }
    MpControlPin& operator=(const T& newValue) {
        SetValue(newValue);
        return *this;
    }
    operator const T&() const { return this->value; }
};

template <int32_t direction> class MpAudioPin : public MpPinBase {
    static_assert(direction == MP_PIN_INPUT || direction == MP_PIN_OUTPUT);

public:
    void AttachBuffer(float* hostBuffer) override { buffer = hostBuffer; }
    // Inputs follow the host's stream start/stop; a real change is reported to the module.
    void PreEvent(const MpEventRecord* event) override {
        if constexpr (direction == MP_PIN_INPUT) {
            if (event->type != EVT_STREAM_START && event->type != EVT_STREAM_STOP) {
                return;
            }
            streamingChanged = true;
            const bool nowStreaming = event->type == EVT_STREAM_START;
            if (nowStreaming != streaming) {
                streaming = nowStreaming;
                module->InputStreamingChanged(nowStreaming);
            }
        } else {
            (void)event;
        }
    }
    void PostEvent(const MpEventRecord* event) override {
        if (event->type == EVT_STREAM_START || event->type == EVT_STREAM_STOP) {
            streamingChanged = false;
        }
    }
    int32_t Datatype() const override { return PDT_AUDIO; }
    int32_t Direction() const override { return direction; }
    void SendInitialValue() override {
        if constexpr (direction == MP_PIN_OUTPUT) {
            SetStreaming(true);
        }
    }
    // Reserved hook with two 32-bit arguments; nothing calls it.
    virtual void ReservedAudioHook(int32_t, int32_t) {}

    float* Buffer() const { return buffer; }
    bool IsStreaming() const { return streaming; }
    // True only while the event group that started or stopped the stream is being handled.
    bool StreamingChanged() const { return streamingChanged; }
    // The sample at index; a negative index reads the one at the module's blockPosition.
    float SampleAt(int32_t index = -1) const {
        return buffer[index < 0 ? module->getBlockPosition() : index];
    }

    // Outputs: tells the host the stream state at time (-1: the module's blockPosition), always,
    // and updates the module's streaming count and renderer choice.
    void SetStreaming(bool nowStreaming, int32_t time = -1) requires(direction == MP_PIN_OUTPUT) {
        const bool changed = nowStreaming != streaming;
        streaming = nowStreaming;
        if (module->getHost() != nullptr) {
            module->getHost()->SendPinStreaming(time == -1 ? module->getBlockPosition() : time, id,
                                                nowStreaming ? 1 : 0);
        }
        module->OutputStreamingSet(changed, nowStreaming);
    }

private:
    float* buffer = nullptr;
    bool streaming = false;
    bool streamingChanged = false;
};

} // namespace mp
