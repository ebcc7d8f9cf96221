/*
 * Builds a ZoneRecord whose generator slots 0 to 59 each hold sf2::defaultAmount for that number.
 */
#include "sampler/soundfont/ZoneRecord.h"

namespace sampler {

ZoneRecord ZoneRecord::withDefaults() {
    ZoneRecord zone;
    for (int g = 0; g < kZoneGeneratorCount; ++g) {
        zone.generators[g] = sf2::defaultAmount(g);
    }
    return zone;
}

} // namespace sampler
