// The zones of a preset or an instrument, and how the two levels combine.
//
// A header (preset header or instrument) owns the bags from its own bag index to the next
// header's; each bag is one zone and owns the generators from its own generator index to the next
// bag's. forEachZone walks that: the terminal header is never one whose zones are walked, the walk
// stops where the bag list has no next bag, and a zone's generator range is cut to the generator
// list (ZoneSpan::cut says so; a reader may skip such a zone instead).
//
// zonesOf reads each zone's generators: the key and velocity ranges, the link that ends the zone
// (the instrument of a preset zone, the sample of an instrument zone; generators after it do not
// count), the others by number. Only the first zone may be global (no link); a later zone without
// its link is left out. Each zone also keeps its own modulators, in file order, from its bag's
// modulator index to the next bag's (cut to the modulator list; none when the range runs
// backwards). combinedValue then gives a generator's value for an instrument zone played through
// a preset zone: the instrument's values are absolute, with the instrument's global zone as their
// default and the generator's default below that; the preset's values are added to them, with the
// preset's global zone as their default and nothing below that, except for the generators that
// count at the instrument level only (instrumentOnly), whose preset values are ignored.
#pragma once

#include "sf2/Generators.h"
#include "sf2/Modulators.h"
#include "sf2/Records.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace sf2 {

enum class Level { Preset, Instrument };

struct ZoneSpan {
    uint32_t bag = 0;
    uint32_t firstGen = 0;
    uint32_t endGen = 0; // cut to the generator list's record count
    bool cut = false;    // the bag named generators past the list's end
};

// Calls visit(const ZoneSpan&) for every zone of header `index` at `level`, in file order. False
// when the header or the one after it is missing (then nothing is visited).
template <typename Visit>
bool forEachZone(const PresetData& data, Level level, uint32_t index, Visit&& visit) {
    const bool preset = level == Level::Preset;
    uint16_t firstBag = 0;
    uint16_t endBag = 0;
    if (preset) {
        PresetHeader header;
        PresetHeader next;
        if (!data.presetHeader(index, header) || !data.presetHeader(index + 1, next)) {
            return false;
        }
        firstBag = header.presetBagIndex;
        endBag = next.presetBagIndex;
    } else if (!data.instrumentBagIndex(index, firstBag) ||
               !data.instrumentBagIndex(index + 1, endBag)) {
        return false; // no such instrument (the terminal record is not one)
    }
    const uint32_t genCount = preset ? data.pgen.count : data.igen.count;
    for (uint32_t z = firstBag; z < endBag; ++z) {
        uint16_t firstGen = 0;
        uint16_t endGen = 0;
        const bool bags =
            preset ? data.presetBagGenIndex(z, firstGen) && data.presetBagGenIndex(z + 1, endGen)
                   : data.instrumentBagGenIndex(z, firstGen) &&
                         data.instrumentBagGenIndex(z + 1, endGen);
        if (!bags) {
            break; // the bag list ends here; so would every later zone
        }
        visit(ZoneSpan{z, firstGen, std::min<uint32_t>(endGen, genCount), endGen > genCount});
    }
    return true;
}

// One zone's generators: which are set, and their amounts.
struct ZoneGenerators {
    std::array<int16_t, kGeneratorCount> amount{};
    std::array<bool, kGeneratorCount> set{};
    int lowKey = 0, highKey = 127, lowVelocity = 0, highVelocity = 127;
    int link = -1; // instrument (preset zone) or sample (instrument zone); -1: a global zone
    std::vector<Modulator> modulators; // the zone's own, in file order (identical ones included)

    bool plays(int32_t key, int32_t velocity) const {
        return key >= lowKey && key <= highKey && velocity >= lowVelocity &&
               velocity <= highVelocity;
    }
};

// The zones of header `index` at `level` (empty when it has none or does not exist).
std::vector<ZoneGenerators> zonesOf(const PresetData& data, Level level, uint32_t index);

// The global zone of a zone list (its first zone, when that has no link), or null.
const ZoneGenerators* globalZone(const std::vector<ZoneGenerators>& zones);

// Generator g of instrument zone `instrument` (of an instrument whose global zone is
// instrumentGlobal, may be null) played through preset zone `preset` (of a preset whose global
// zone is presetGlobal, may be null).
int32_t combinedValue(int g, const ZoneGenerators& instrument,
                      const ZoneGenerators* instrumentGlobal, const ZoneGenerators& preset,
                      const ZoneGenerators* presetGlobal);

} // namespace sf2
