/*
 * Supplies the processing-module base: reference counting, the pin table and the per-block loop.
 * ProcessBlock walks the host's linked event list and renders the span before each group of
 * same-time events through currentRenderer. handleEventGroup then gives the group's pin events to
 * PreEvent, OnEvent and PostEvent in three passes. The streaming count kept by the pins picks
 * either the module's renderer or RenderBeforeSleep, which renders one more host block and then
 * asks to sleep.
 */
#include "sdk3/MpBase.h"

#include <algorithm>

namespace mp {

// With streamingCount and sleepCountdown both 0, a new module renders nothing and asks to sleep at
// each block end until a pin streams.
MpBase::MpBase(IMpUnknown* hostObject)
    : currentRenderer(&MpBase::RenderBeforeSleep), moduleRenderer(&MpBase::RenderNothing) {
    void* found = nullptr;
    if (hostObject != nullptr) {
        hostObject->QueryInterface(&MP_IID_AUDIO_HOST, &found);
    }
    // A successful query took a reference, and the destructor releases it.
    host = static_cast<IMpAudioHost*>(found);
}

MpBase::~MpBase() {
    if (host != nullptr) {
        host->Release();
    }
    // The pins are members of the module, so clearing only drops the pointers.
    pins_.clear();
}

int32_t MpBase::QueryInterface(const MpGuid* iid, void** object) {
    if (sameGuid(*iid, MP_IID_UNKNOWN) || sameGuid(*iid, MP_IID_PLUGIN)) {
        *object = static_cast<IMpPlugin*>(this);
        // refCount_ starts at 0, so the factory's AddRef after creation brings it to 1.
        AddRef();
        return STATUS_OK;
    }
    *object = nullptr;
    return STATUS_UNSUPPORTED;
}

int32_t MpBase::AddRef() {
    return ++refCount_;
}

int32_t MpBase::Release() {
    if (--refCount_ == 0) {
        // No member is read after delete, which is why 0 is returned directly.
        delete this;
        return 0;
    }
    return refCount_;
}

int32_t MpBase::Activate() {
    return STATUS_OK;
}

int32_t MpBase::AttachBuffer(int32_t pinId, float* buffer) {
    try {
        MpPinBase* pin = findPin(pinId);
        if (pin == nullptr) {
            return STATUS_FAILED;
        }
        pin->AttachBuffer(buffer);
        return STATUS_OK;
    } catch (...) {
        return STATUS_FAILED;
    }
}

int32_t MpBase::ReservedThreeArg(int32_t, int32_t, int32_t) {
    return STATUS_OK;
}

void MpBase::ReservedPinHook(int32_t, const void*, int32_t) {}

void MpBase::AfterPinUpdates() {}

void MpBase::OnStartEvent() {
    for (const auto& [id, pin] : pins_) {
        if (pin->Direction() == MP_PIN_OUTPUT) {
            pin->SendInitialValue();
        }
    }
}

void MpBase::ProcessBlock(int32_t count, const MpEventRecord* events) {
    try {
        int32_t pos = 0;
        int32_t remaining = count;
        const MpEventRecord* event = events;
        while (event != nullptr) {
            const int32_t time = event->time;
            const MpEventRecord* groupEnd = event->next;
            // groupEnd becomes the first event with a different time, or null; times 0,0,5 make a
            // group of two, then a group of one.
            while (groupEnd != nullptr && groupEnd->time == time) {
                groupEnd = groupEnd->next;
            }
            // Block 64 with events at 10 and 30: render 0..10, handle, render 10..30, handle, then
            // the final call renders 30..64.
            if (time > pos) {
                // A time past the block's end is outside the host contract; rendering stops at
                // the block's end so no renderer writes past the buffers.
                const int32_t delta = std::min(time - pos, remaining);
                (this->*currentRenderer)(pos, delta);
                remaining -= delta;
                if (remaining <= 0) {
                    return; // the block is fully rendered: this group belongs to no sample here
                }
                pos += delta;
            }
            // An earlier time than pos is handled at the current position.
            blockPosition = time;
            handleEventGroup(event, groupEnd);
            event = groupEnd;
        }
        (this->*currentRenderer)(pos, remaining);
    } catch (...) {
        // Nothing may cross the library boundary; the block ends here.
    }
}

void MpBase::handleEventGroup(const MpEventRecord* first, const MpEventRecord* end) {
    auto addressesPin = [](const MpEventRecord* e) {
        return e->type >= EVT_PIN_SET && e->type <= EVT_PIN_OTHER;
    };
    bool pinsUpdated = false;
    for (const MpEventRecord* e = first; e != end; e = e->next) {
        if (!addressesPin(e)) {
            continue;
        }
        // EVT_PIN_OTHER alone does not trigger AfterPinUpdates.
        pinsUpdated = pinsUpdated || e->type != EVT_PIN_OTHER;
        if (MpPinBase* pin = findPin(e->pinId)) {
            pin->PreEvent(e);
        }
    }
    for (const MpEventRecord* e = first; e != end; e = e->next) {
        if (addressesPin(e)) {
            if (MpPinBase* pin = findPin(e->pinId)) {
                pin->OnEvent(e);
            }
        } else if (e->type == EVT_START) {
            OnStartEvent();
        }
    }
    if (pinsUpdated) {
        // Runs after every OnEvent of the group and before any PostEvent.
        AfterPinUpdates();
    }
    for (const MpEventRecord* e = first; e != end; e = e->next) {
        if (!addressesPin(e)) {
            continue;
        }
        if (MpPinBase* pin = findPin(e->pinId)) {
            pin->PostEvent(e);
        }
    }
}

MpPinBase* MpBase::findPin(int32_t id) const {
    const auto found = pins_.find(id);
    // An unregistered id gives null, and events for it are skipped.
    return found == pins_.end() ? nullptr : found->second;
}

void MpBase::registerPin(int32_t id, MpPinBase* pin) {
    // emplace leaves an existing entry in place.
    pins_.emplace(id, pin);
}

int32_t MpBase::hostBlockSize() const {
    int32_t blockSize = 0;
    if (host != nullptr) {
        host->GetBlockSize(&blockSize);
    }
    return blockSize;
}

void MpBase::setRendererMember(MpRenderer renderer) {
    // Awake modules switch at once. While winding down, RenderBeforeSleep keeps rendering through
    // moduleRenderer, so the new one is used there.
    if (currentRenderer == moduleRenderer) {
        currentRenderer = renderer;
    }
    moduleRenderer = renderer;
}

void MpBase::InputStreamingChanged(bool streaming) {
    streamingCount += streaming ? 1 : -1;
    applyStreamingRule(false);
}

void MpBase::OutputStreamingSet(bool changed, bool streaming) {
    if (changed) {
        streamingCount += streaming ? 1 : -1;
    }
    // An unchanged output state still restarts the countdown.
    applyStreamingRule(true);
}

void MpBase::applyStreamingRule(bool fromOutput) {
    if (streamingCount != 0) {
        currentRenderer = moduleRenderer;
        return;
    }
    currentRenderer = &MpBase::RenderBeforeSleep;
    if (fromOutput) {
        sleepCountdown = hostBlockSize();
    }
}

void MpBase::RenderNothing(int32_t, int32_t) {}

void MpBase::RenderBeforeSleep(int32_t offset, int32_t count) {
    // The loop ends if the module's renderer made a pin stream during a span.
    while (streamingCount == 0) {
        if (sleepCountdown == 0) {
            // Block 64: a silent call (0,64) with the countdown at 0 asks to sleep, but a span
            // ending at an event, such as (0,10), does not.
            if (offset + count == hostBlockSize() && host != nullptr) {
                host->RequestSleep();
            }
            return;
        }
        if (count == 0) {
            return;
        }
        // Countdown 64 over a call of 40 renders 40 and leaves 24; the next call renders 24 and
        // then reaches the sleep check.
        const int32_t span = std::min(sleepCountdown, count);
        sleepCountdown -= span;
        (this->*moduleRenderer)(offset, span);
        offset += span;
        count -= span;
    }
    // The module's renderer made a pin stream again.
    currentRenderer = moduleRenderer;
    // The samples left after the module woke go to its renderer in this same call.
    if (count > 0) {
        (this->*moduleRenderer)(offset, count);
    }
}

} // namespace mp
