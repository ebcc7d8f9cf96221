// soundfontUser: the part of a player that holds a store handle for the note it plays.
//
// Rules: the held handle is -1 at construction. When a note starts with a handle pin value that
// differs from the held handle, the held handle is released, the pin value taken over and, unless
// it is -1, retained. When the note's last layer has ended the handle is released and set to -1.
// Destruction releases the held handle. So a note keeps its selection (and file) alive even after
// the loader has moved on to another handle.
#pragma once

#include "sampler/soundfont/SoundfontStore.h"
#include "sampler/soundfont/ZoneRecord.h"

#include <cstdint>
#include <vector>

namespace sampler {

class soundfontUser {
public:
    soundfontUser() = default;
    soundfontUser(const soundfontUser&) = delete;
    soundfontUser& operator=(const soundfontUser&) = delete;
    virtual ~soundfontUser();

    // At note start: takes over pinValue when it differs from the held handle.
    void refreshHandle(int32_t pinValue);
    // When the note has ended: lets go of the held handle.
    void releaseHeldHandle();
    // The held handle's entry, or null (handle -1 or not in the store).
    const SoundfontEntry* heldEntry() const;
    // Fills matchedZones with the held selection's zones for key and velocity (empty without one).
    void matchZones(int channel, int key, int velocity);

    int32_t heldHandle() const { return heldHandle_; }

protected:
    std::vector<const ZoneRecord*> matchedZones_; // output of selectZones, reverse list order

private:
    int32_t heldHandle_ = -1;
};

} // namespace sampler
