/*
 * Reads the zones of a preset or an instrument into per-zone generator tables with their
 * modulators, and merges the two levels into one generator value. forEachZone supplies each zone's
 * bag and generator range, and zonesOf decodes the generators and pulls the modulators through
 * readModulators. zonesOf keeps linked zones plus a first zone without a link. globalZone and
 * combinedValue then work on the lists that zonesOf returns.
 */
#include "sf2/Zones.h"

namespace sf2 {

namespace {

// The modulators of bag `bag`: from its modulator index to the next bag's, cut to the list. The
// caller has seen both bags exist (the generator walk read them).
void readModulators(const PresetData& data, bool preset, uint32_t bag,
                    std::vector<Modulator>& out) {
    uint16_t first = 0;
    uint16_t end = 0;
    const bool bags =
        preset ? data.presetBagModIndex(bag, first) && data.presetBagModIndex(bag + 1, end)
               : data.instrumentBagModIndex(bag, first) && data.instrumentBagModIndex(bag + 1, end);
    if (!bags) {
        return;
    }
    const uint32_t count = preset ? data.pmod.count : data.imod.count;
    // The range is cut to the list's record count; when end is below first the loop does not run,
    // so a backwards range yields no modulators.
    const uint32_t last = std::min<uint32_t>(end, count);
    for (uint32_t m = first; m < last; ++m) {
        Modulator modulator;
        if (preset ? data.presetModulator(m, modulator) : data.instrumentModulator(m, modulator)) {
            out.push_back(modulator);
        }
    }
}

} // namespace

std::vector<ZoneGenerators> zonesOf(const PresetData& data, Level level, uint32_t index) {
    const bool preset = level == Level::Preset;
    const int linkGenerator = preset ? GEN_INSTRUMENT : GEN_SAMPLE_ID;
    std::vector<ZoneGenerators> zones;
    uint32_t firstBag = 0;
    bool first = true;
    forEachZone(data, level, index, [&](const ZoneSpan& span) {
        // Records the bag of the first zone forEachZone visits, the only one allowed to stay
        // without a link.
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
            // Range generators pack the low bound in the low byte and the high bound in the high
            // byte: a key range of 36 to 96 is 0x6024, giving low 36 and high 96.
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
            readModulators(data, preset, span.bag, zone.modulators);
            zones.push_back(std::move(zone));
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
    // The instrument zone comes first, then the instrument's global zone, then the default; the
    // preset side falls back to its global zone and then to 0. Example: instrument 100, preset
    // zone unset and preset global 20 gives 120.
    const int32_t absolute = instrument.set[g] ? instrument.amount[g]
                             : instrumentGlobal != nullptr && instrumentGlobal->set[g]
                                 ? instrumentGlobal->amount[g]
                                 : defaultAmount(g);
    if (instrumentOnly(g)) {
        return absolute;
    }
    const int32_t added = preset.set[g] ? preset.amount[g]
                          : presetGlobal != nullptr && presetGlobal->set[g]
                              ? presetGlobal->amount[g]
                              : 0;
    return absolute + added;
}

} // namespace sf2
