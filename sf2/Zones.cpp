#include "sf2/Zones.h"

namespace sf2 {

std::vector<ZoneGenerators> zonesOf(const PresetData& data, Level level, uint32_t index) {
    const bool preset = level == Level::Preset;
    const int linkGenerator = preset ? GEN_INSTRUMENT : GEN_SAMPLE_ID;
    std::vector<ZoneGenerators> zones;
    uint32_t firstBag = 0;
    bool first = true;
    forEachZone(data, level, index, [&](const ZoneSpan& span) {
        if (first) {
            firstBag = span.bag;
            first = false;
        }
        ZoneGenerators zone;
        for (uint32_t g = span.firstGen; g < span.endGen; ++g) {
            uint16_t oper = 0;
            int16_t amount = 0;
            if (preset) {
                uint16_t raw = 0;
                data.presetGenerator(g, oper, raw);
                amount = int16_t(raw);
            } else {
                data.instrumentGenerator(g, oper, amount);
            }
            const uint8_t low = uint16_t(amount) & 0xFF, high = uint16_t(amount) >> 8;
            if (oper == GEN_KEY_RANGE) {
                zone.lowKey = low;
                zone.highKey = high;
            } else if (oper == GEN_VEL_RANGE) {
                zone.lowVelocity = low;
                zone.highVelocity = high;
            } else if (oper == linkGenerator) {
                zone.link = uint16_t(amount);
                break; // the link ends the zone
            } else if (oper < kGeneratorCount) {
                zone.amount[oper] = amount;
                zone.set[oper] = true;
            }
        }
        // Only the first zone may be global; a later zone without its link is left out.
        if (zone.link >= 0 || span.bag == firstBag) {
            zones.push_back(zone);
        }
    });
    return zones;
}

const ZoneGenerators* globalZone(const std::vector<ZoneGenerators>& zones) {
    return !zones.empty() && zones[0].link < 0 ? &zones[0] : nullptr;
}

int32_t combinedValue(int g, const ZoneGenerators& instrument,
                      const ZoneGenerators* instrumentGlobal, const ZoneGenerators& preset,
                      const ZoneGenerators* presetGlobal) {
    const int32_t absolute = instrument.set[g] ? instrument.amount[g]
                             : instrumentGlobal != nullptr && instrumentGlobal->set[g]
                                 ? instrumentGlobal->amount[g]
                                 : defaultAmount(g);
    const int32_t added = preset.set[g] ? preset.amount[g]
                          : presetGlobal != nullptr && presetGlobal->set[g]
                              ? presetGlobal->amount[g]
                              : 0;
    return absolute + added;
}

} // namespace sf2
