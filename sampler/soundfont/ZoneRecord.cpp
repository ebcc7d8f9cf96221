#include "sampler/soundfont/ZoneRecord.h"

#include <initializer_list>

namespace sampler {

ZoneRecord ZoneRecord::withDefaults() {
    ZoneRecord zone;
    zone.generators[GEN_INITIAL_FILTER_FC] = 13500;
    // Delay, attack, hold, decay and release times of the LFOs and envelopes: -12000 timecents.
    for (int g : {21, 23, 25, 26, 27, 28, 30, 33, 34, 35, 36, 38}) {
        zone.generators[g] = -12000;
    }
    zone.setRange(GEN_KEY_RANGE, 0, 127);
    zone.setRange(GEN_VEL_RANGE, 0, 127);
    zone.generators[GEN_KEYNUM] = -1;
    zone.generators[GEN_VELOCITY] = -1;
    zone.generators[GEN_OVERRIDING_ROOT_KEY] = -1;
    zone.generators[GEN_SCALE_TUNING] = 100;
    return zone;
}

} // namespace sampler
