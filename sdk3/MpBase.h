// The base of every processing (audio-thread) module. The host talks to it through IMpPlugin: it
// attaches sample buffers, then calls ProcessBlock once per block with the block's timed events.
// The base splits the block at the events' times, hands each group of simultaneous events to the
// addressed pins in three passes, runs the module's hooks once per group and calls the module's
// renderer for the spans in between. When none of the module's audio pins streams it renders one
// more host block and then tells the host that the module may sleep.
#pragma once

#include "sdk3/IMpAudioHost.h"
#include "sdk3/IMpPlugin.h"

#include <map>

namespace mp {

class MpPinBase;
class MpBase;

// A renderer: renders count samples starting offset samples into the current block.
using MpRenderer = void (MpBase::*)(int32_t offset, int32_t count);
// A pin handler: called in the second pass with the event addressed to the pin.
using MpPinHandler = void (MpBase::*)(const MpEventRecord* event);

class MpBase : public IMpPlugin {
public:
    // Asks hostObject for IMpAudioHost. The derived constructor then registers its pins and
    // chooses its renderer with SetRenderer.
    explicit MpBase(IMpUnknown* hostObject);
    MpBase(const MpBase&) = delete;
    MpBase& operator=(const MpBase&) = delete;

    // IMpUnknown: answers IMpUnknown and IMpPlugin with the module itself.
    int32_t MP_STDCALL QueryInterface(const MpGuid* iid, void** object) override;
    int32_t MP_STDCALL AddRef() override;
    // Deletes the module when the count reaches 0 (and returns 0).
    int32_t MP_STDCALL Release() override;
    // IMpPlugin
    // [audio thread] One-time set-up before the first ProcessBlock; modules override it.
    int32_t MP_STDCALL Activate() override;
    // [audio thread] Hands the buffer to the pin; -1 for a pin id that is not registered or when
    // the pin threw.
    int32_t MP_STDCALL AttachBuffer(int32_t pinId, float* buffer) override;
    void MP_STDCALL ProcessBlock(int32_t count, const MpEventRecord* events) override;
    int32_t MP_STDCALL ReservedThreeArg(int32_t a, int32_t b, int32_t c) override;

    // Comes after the interface slots. Releases the host interface and empties the pin table.
    virtual ~MpBase();
    // Reserved hook (pin id, value bytes, byte count); nothing calls it.
    virtual void ReservedPinHook(int32_t pinId, const void* data, int32_t size);
    // Once per event group that held a pin value or a stream start/stop, after the group's values
    // are stored and while the pins' updated flags are still set.
    virtual void AfterPinUpdates();
    // The start event (type 104). By default every output pin sends its initial value, in
    // ascending pin id order: control outputs their current value, audio outputs "streaming".
    virtual void OnStartEvent();

    // Chooses the renderer. While the module is awake it takes effect at once; while it winds
    // down to sleep it takes effect when a pin streams again.
    template <class M> void SetRenderer(void (M::*renderer)(int32_t offset, int32_t count)) {
        setRendererMember(static_cast<MpRenderer>(renderer));
    }

    // The host's processing services (null only when the host did not offer them).
    IMpAudioHost* getHost() const { return host; }
    // Time stamp of the event group being handled: the time of values and streaming states the
    // module's outputs send.
    int32_t getBlockPosition() const { return blockPosition; }
    // Number of the module's audio pins, inputs and outputs together, that currently stream.
    int32_t getStreamingCount() const { return streamingCount; }
    // The host's block size (0 without a host).
    int32_t hostBlockSize() const;

    // Pin table, used by MpPinBase::Register. A second pin under an id already present is ignored.
    void registerPin(int32_t id, MpPinBase* pin);
    // Input audio pins report a real change of their streaming state.
    void InputStreamingChanged(bool streaming);
    // Output audio pins report SetStreaming; changed is false when the state was already the same.
    void OutputStreamingSet(bool changed, bool streaming);

protected:
    // The renderer that renders nothing; the module's renderer until it chooses one.
    void RenderNothing(int32_t offset, int32_t count);

    IMpAudioHost* host = nullptr;
    int32_t blockPosition = 0;

private:
    // Runs while no audio pin streams: renders what is left of the sleep countdown with the
    // module's renderer, then nothing, and asks to sleep once a silent span reaches a block end.
    void RenderBeforeSleep(int32_t offset, int32_t count);
    void setRendererMember(MpRenderer renderer);
    // After every change of streamingCount: stream → module renderer; silent → wind down (the
    // countdown restarts at the host block size when an output caused the change).
    void applyStreamingRule(bool fromOutput);
    // Handles one group of simultaneous events [first, end) in the three passes.
    void handleEventGroup(const MpEventRecord* first, const MpEventRecord* end);
    MpPinBase* findPin(int32_t id) const;

    int32_t refCount_ = 0;
    std::map<int32_t, MpPinBase*> pins_; // not owned: the pins are members of the module
    MpRenderer currentRenderer;
    MpRenderer moduleRenderer;
    int32_t sleepCountdown = 0;
    int32_t streamingCount = 0;
};

} // namespace mp

#include "sdk3/MpPins.h"
