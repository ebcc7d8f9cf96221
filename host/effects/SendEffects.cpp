/*
 * Keeps one left and right buffer pair per bus, sized to the block, and runs each configured
 * effect over its bus. Each block, clear silences the buses, fed marks the ones added into, and
 * addReturns asks wakes whether each effect runs. The effect then adds its return or, on the block
 * where it stops, has its state cleared.
 */
#include "host/effects/SendEffects.h"

#include <algorithm>
#include <cmath>

namespace plughost::effects {

SendEffects::SendEffects(const std::optional<ReverbSettings>& reverb,
                         const std::optional<ChorusSettings>& chorus, double sampleRate,
                         int32_t blockSize)
    : blockSize_(std::max(blockSize, 1)) {
    if (reverb) {
        reverb_.emplace(*reverb, sampleRate);
    }
    if (chorus) {
        chorus_.emplace(*chorus, sampleRate);
    }
    for (BusState& bus : buses_) {
        bus.left.assign(static_cast<size_t>(blockSize_), 0.0f);
        bus.right.assign(static_cast<size_t>(blockSize_), 0.0f);
    }
}

void SendEffects::clear(size_t n) {
    // Frames beyond the buffers' length are ignored, here and in addReturns.
    n = std::min(n, static_cast<size_t>(blockSize_));
    for (BusState& bus : buses_) {
        std::fill_n(bus.left.begin(), n, 0.0f);
        std::fill_n(bus.right.begin(), n, 0.0f);
        bus.fed = false;
    }
}

bool SendEffects::wakes(BusState& bus, size_t tail, size_t n) {
    if (bus.fed) {
        bus.quietFrames = 0;
        // The same check as the mix's: x * 0 is 0 for a finite x only.
        float check = 0.0f;
        // Any infinity or NaN makes this sum NaN, which compares unequal to 0, so the per-sample
        // scrub below runs only then.
        for (size_t k = 0; k < n; ++k) {
            check += bus.left[k] * 0.0f + bus.right[k] * 0.0f;
        }
        if (check != 0.0f) {
            for (size_t k = 0; k < n; ++k) {
                bus.left[k] = std::isfinite(bus.left[k]) ? bus.left[k] : 0.0f;
                bus.right[k] = std::isfinite(bus.right[k]) ? bus.right[k] : 0.0f;
            }
        }
        return true;
    }
    if (!bus.running) {
        return false;
    }
    // Runs on while the block starts within the tail of the last input.
    const bool runs = bus.quietFrames < tail;
    bus.quietFrames += n;
    return runs;
}

void SendEffects::addReturns(float* out, size_t n) {
    n = std::min(n, static_cast<size_t>(blockSize_));
    BusState& reverbBus = buses_[REVERB];
    BusState& chorusBus = buses_[CHORUS];
    if (reverb_) {
        const bool was = reverbBus.running;
        reverbBus.running = wakes(reverbBus, reverb_->tailFrames(), n);
        if (reverbBus.running) {
            reverb_->addTo(reverbBus.left.data(), reverbBus.right.data(), out, n);
        } else if (was) {
            reverb_->clear();
        }
    }
    if (chorus_) {
        const bool was = chorusBus.running;
        chorusBus.running = wakes(chorusBus, chorus_->tailFrames(), n);
        if (chorusBus.running) {
            chorus_->addTo(chorusBus.left.data(), chorusBus.right.data(), out, n);
        } else if (was) {
            chorus_->clear();
        }
    }
}

} // namespace plughost::effects
