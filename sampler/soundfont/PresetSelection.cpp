/*
 * Builds a preset's zone list: rebuildZones walks the preset's zones and, for each instrument
 * generator, appendInstrumentZones adds that instrument's sample zones, which the same preset
 * zone's range generators then clip. Records built here are tagged channel 0, and a rebuild drops
 * only those. selectZones then filters the list by channel, key and velocity for a note.
 */
#include "sampler/soundfont/PresetSelection.h"

#include "sf2/PresetRule.h"
#include "sf2/Zones.h"

#include <algorithm>

namespace sampler {

bool PresetSelection::rebuildZones(int32_t bankNumber, int32_t presetNumber) {
    // Records of other channels stay. The erase runs even when the file or preset is missing, so a
    // failed rebuild leaves no channel-0 records.
    std::erase_if(zones, [](const ZoneRecord& z) { return z.channel == 0; });
    if (!data) {
        return false;
    }
    const sf2::PresetData records = data->presetData();
    uint32_t found = 0;
    if (!sf2::findPreset(records, bankNumber, presetNumber, found)) {
        return false;
    }
    sf2::forEachZone(records, sf2::Level::Preset, found, [&](const sf2::ZoneSpan& span) {
        if (span.cut) {
            return;
        }
        // Walked backwards: the instrument generator, which the standard puts last, appends its
        // zones first; the ranges before it then narrow exactly those zones.
        size_t narrowFrom = 0;
        for (uint32_t g = span.endGen; g-- > span.firstGen;) {
            uint16_t oper = 0;
            uint16_t amount = 0;
            records.presetGenerator(g, oper, amount);
            if (oper == GEN_INSTRUMENT) {
                // narrowFrom marks this instrument's first record, so records already in the list
                // are never narrowed by this zone.
                narrowFrom = zones.size();
                appendInstrumentZones(amount);
            } else if (oper == GEN_KEY_RANGE || oper == GEN_VEL_RANGE) {
                // The low byte is the lower bound, the high byte the upper: key range 36 to 60
                // arrives as 60 * 256 + 36 = 15396; a record spanning 0 to 127 becomes 36 to 60,
                // one spanning 50 to 100 becomes 50 to 60.
                const int low = amount & 0xFF;
                const int high = amount >> 8;
                for (size_t i = narrowFrom; i < zones.size(); ++i) {
                    ZoneRecord& zone = zones[i];
                    zone.setRange(oper, std::max(zone.rangeLow(oper), low),
                                  std::min(zone.rangeHigh(oper), high));
                }
            }
        }
    });
    return true;
}

void PresetSelection::appendInstrumentZones(uint32_t index) {
    if (!data) {
        return;
    }
    const sf2::PresetData records = data->presetData();
    ZoneRecord base = ZoneRecord::withDefaults();
    // A missing instrument (the terminal record is not one) has no zones.
    sf2::forEachZone(records, sf2::Level::Instrument, index, [&](const sf2::ZoneSpan& span) {
        if (span.cut) {
            return;
        }
        ZoneRecord work = base;
        // Only a zone whose final generator is sampleID is a sample zone; a zone with no
        // generators keeps 0xFFFF and leaves base as it was.
        uint16_t lastOper = 0xFFFF;
        for (uint32_t g = span.firstGen; g < span.endGen; ++g) {
            uint16_t oper = 0;
            int16_t amount = 0;
            records.instrumentGenerator(g, oper, amount);
            // Operators past the record's table are not stored but still count as the zone's last
            // operator.
            if (oper < kZoneGeneratorCount) {
                work.generators[oper] = amount;
            }
            lastOper = oper;
        }
        if (lastOper == GEN_SAMPLE_ID) {
            // The amount is read as unsigned, so a negative sample id becomes a large index and is
            // rejected too.
            if (uint16_t(work.generators[GEN_SAMPLE_ID]) >= data->shdrCount) {
                return; // names a sample header the file does not have
            }
            // Channel 0 marks this selection's own records, the ones rebuildZones erases.
            work.channel = 0;
            zones.push_back(work);
        } else {
            // The global zone, or any zone without a sample: defaults for the zones after it.
            base = work;
        }
    });
}

void PresetSelection::selectZones(int channel, int key, int velocity,
                                  std::vector<const ZoneRecord*>& out) const {
    out.clear();
    for (auto it = zones.rbegin(); it != zones.rend(); ++it) {
        const ZoneRecord& z = *it;
        if (z.channel == channel && z.rangeLow(GEN_KEY_RANGE) <= key &&
            key <= z.rangeHigh(GEN_KEY_RANGE) && z.rangeLow(GEN_VEL_RANGE) <= velocity &&
            velocity <= z.rangeHigh(GEN_VEL_RANGE)) {
            out.push_back(&z);
        }
    }
}

} // namespace sampler
