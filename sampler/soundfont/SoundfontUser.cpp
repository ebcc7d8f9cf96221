/*
 * Pairs each handle the user takes over with one retain in the store and one release when it is
 * replaced, ended or destroyed; matchZones reads zones through the held handle.
 */
#include "sampler/soundfont/SoundfontUser.h"

namespace sampler {

soundfontUser::~soundfontUser() {
    releaseSoundfont(heldHandle_);
}

void soundfontUser::refreshHandle(int32_t pinValue) {
    if (pinValue == heldHandle_) {
        return;
    }
    // Releasing -1 does nothing in the store.
    releaseSoundfont(heldHandle_);
    heldHandle_ = pinValue;
    if (heldHandle_ != -1) {
        retainSoundfont(heldHandle_);
    }
}

void soundfontUser::releaseHeldHandle() {
    releaseSoundfont(heldHandle_);
    heldHandle_ = -1;
}

const SoundfontEntry* soundfontUser::heldEntry() const {
    return lookupSoundfont(heldHandle_);
}

void soundfontUser::matchZones(int channel, int key, int velocity) {
    // Cleared first, so a missing entry leaves no zones.
    matchedZones_.clear();
    if (const SoundfontEntry* entry = heldEntry()) {
        entry->selection->selectZones(channel, key, velocity, matchedZones_);
    }
}

} // namespace sampler
