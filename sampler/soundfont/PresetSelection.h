// One bank/preset of one loaded file, expanded once into a flat list of ZoneRecords.
//
// The preset is the one the loader's rule picks (sf2/PresetRule.h), its zones and its instruments'
// zones are walked as sf2::forEachZone walks them (a zone whose generators run past the list is
// skipped). Expansion (rebuildZones) combines the two levels of the file like this: every
// instrument zone that ends with a sampleID becomes one record, starting from the defaults as
// changed by the instrument's preceding zones that do not end with a sampleID (the global zone
// first); of the preset level only the instrument generator and the key and velocity ranges count,
// and a preset zone's ranges narrow the records of the instrument named in the same zone.
//
// Every index read from the file is checked against its record count first; a zone that fails a
// check is skipped.
#pragma once

#include "sampler/soundfont/SoundfontData.h"
#include "sampler/soundfont/ZoneRecord.h"

#include <cstdint>
#include <vector>

namespace sampler {

struct PresetSelection {
    int32_t refCount = 0; // one per loader acquisition plus one per retaining oscillator
    int8_t preset = -1;   // low byte of the preset asked for
    int8_t bank = -1;     // low byte of the bank asked for
    std::vector<ZoneRecord> zones;
    SoundfontData* data = nullptr; // holds one of data->refCount

    // Empties the zone list, then expands the preset whose header has wPreset == preset (as a
    // signed byte) and wBank == bank (low 16 bits, signed). False when no such header exists.
    bool rebuildZones(int32_t bank, int32_t preset);

    // Appends one record per sample-carrying zone of instrument index.
    void appendInstrumentZones(uint32_t index);

    // Fills out with the records tagged channel whose key and velocity ranges hold key and
    // velocity, visiting the list from its last record to its first.
    void selectZones(int channel, int key, int velocity, std::vector<const ZoneRecord*>& out) const;
};

} // namespace sampler
