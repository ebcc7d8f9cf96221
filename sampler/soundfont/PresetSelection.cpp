#include "sampler/soundfont/PresetSelection.h"

#include <algorithm>

namespace sampler {

bool PresetSelection::rebuildZones(int32_t bankNumber, int32_t presetNumber) {
    std::erase_if(zones, [](const ZoneRecord& z) { return z.channel == 0; });
    if (!data || data->phdrCount == 0) {
        return false;
    }
    const int wantedPreset = int8_t(presetNumber);
    const int wantedBank = int16_t(bankNumber);
    // The last header is the terminal record, never a preset.
    PresetHeader header;
    uint32_t found = 0;
    bool any = false;
    for (uint32_t i = 0; i + 1 < data->phdrCount; ++i) {
        data->presetHeader(i, header);
        if (int(header.preset) == wantedPreset && int(header.bank) == wantedBank) {
            found = i;
            any = true;
            break;
        }
    }
    if (!any) {
        return false;
    }
    PresetHeader next;
    data->presetHeader(found + 1, next);

    for (uint32_t z = header.presetBagIndex; z < next.presetBagIndex; ++z) {
        uint16_t firstGen = 0;
        uint16_t endGen = 0;
        if (!data->presetBagGenIndex(z, firstGen) || !data->presetBagGenIndex(z + 1, endGen)) {
            break; // the bag list ends here; so would every later zone
        }
        if (endGen > data->pgenCount) {
            continue;
        }
        // Walked backwards: the instrument generator, which the standard puts last, appends its
        // zones first; the ranges before it then narrow exactly those zones.
        size_t narrowFrom = 0;
        for (uint32_t g = endGen; g-- > firstGen;) {
            uint16_t oper = 0;
            uint16_t amount = 0;
            data->presetGenerator(g, oper, amount);
            if (oper == GEN_INSTRUMENT) {
                narrowFrom = zones.size();
                appendInstrumentZones(amount);
            } else if (oper == GEN_KEY_RANGE || oper == GEN_VEL_RANGE) {
                const int low = amount & 0xFF;
                const int high = amount >> 8;
                for (size_t i = narrowFrom; i < zones.size(); ++i) {
                    ZoneRecord& zone = zones[i];
                    zone.setRange(oper, std::max(zone.rangeLow(oper), low),
                                  std::min(zone.rangeHigh(oper), high));
                }
            }
        }
    }
    return true;
}

void PresetSelection::appendInstrumentZones(uint32_t index) {
    uint16_t firstBag = 0;
    uint16_t endBag = 0;
    if (!data || !data->instrumentBagIndex(index, firstBag) ||
        !data->instrumentBagIndex(index + 1, endBag)) {
        return; // no such instrument (the terminal record is not one)
    }
    ZoneRecord base = ZoneRecord::withDefaults();
    for (uint32_t z = firstBag; z < endBag; ++z) {
        uint16_t firstGen = 0;
        uint16_t endGen = 0;
        if (!data->instrumentBagGenIndex(z, firstGen) ||
            !data->instrumentBagGenIndex(z + 1, endGen)) {
            break;
        }
        if (endGen > data->igenCount) {
            continue;
        }
        ZoneRecord work = base;
        uint16_t lastOper = 0xFFFF;
        for (uint32_t g = firstGen; g < endGen; ++g) {
            uint16_t oper = 0;
            int16_t amount = 0;
            data->instrumentGenerator(g, oper, amount);
            if (oper < kZoneGeneratorCount) {
                work.generators[oper] = amount;
            }
            lastOper = oper;
        }
        if (lastOper == GEN_SAMPLE_ID) {
            if (uint16_t(work.generators[GEN_SAMPLE_ID]) >= data->shdrCount) {
                continue; // names a sample header the file does not have
            }
            work.channel = 0;
            zones.push_back(work);
        } else {
            // The global zone, or any zone without a sample: defaults for the zones after it.
            base = work;
        }
    }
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
