#include "host/voice/ZoneVoicing.h"

#include "sf2/Generators.h"

#include <algorithm>
#include <cmath>

namespace plughost::voice {

namespace {

using namespace sf2; // the generator numbers (GEN_...)

double seconds(double timecents, double highest) {
    return std::pow(2.0, std::clamp(timecents, -12000.0, highest) / 1200.0);
}

// An LFO's frequency in Hz from absolute cents (8.176 Hz at 0).
double hertz(double cents) {
    return 8.176 * std::pow(2.0, std::clamp(cents, -16000.0, 4500.0) / 1200.0);
}

// The times of an envelope whose eight generators start at `first` (delay, attack, hold, decay,
// sustain, release, key number to hold, key number to decay: the volume and the modulation
// envelope lay them out alike), in seconds.
struct StageTimes {
    double delay, attack, hold, decay, release;
};
StageTimes stageTimes(const auto& value, uint16_t first, int32_t key) {
    const double keyFromMiddle = 60.0 - key;
    const auto at = [&](int offset) { return value(static_cast<uint16_t>(first + offset)); };
    return {seconds(at(0), 5000.0), seconds(at(1), 8000.0),
            seconds(at(2) + keyFromMiddle * at(6), 5000.0),
            seconds(at(3) + keyFromMiddle * at(7), 8000.0), seconds(at(5), 8000.0)};
}

} // namespace

double playerPitchKey(const ZoneVoicing& zone, double key, double cents) {
    const double moved = zone.tuning + cents / 100.0;
    if (zone.scale == 0.0) {
        return zone.rootKey + moved - zone.correction;
    }
    return key + moved / zone.scale - zone.correction;
}

NoteVoicing settingsOf(const ZoneVoicing& zone, const GeneratorValues& modulated, int32_t key) {
    const GeneratorValues& g = zone.generators;
    // A generator's value with what the modulators add.
    const auto value = [&](uint16_t n) { return g[n] + modulated[n]; };
    if (g[GEN_KEYNUM] >= 0.0) {
        key = static_cast<int32_t>(std::clamp(g[GEN_KEYNUM], 0.0, 127.0));
    }
    NoteVoicing v;
    const StageTimes volume = stageTimes(value, GEN_DELAY_VOL_ENV, key);
    v.volume = {volume.delay,
                volume.attack,
                volume.hold,
                volume.decay,
                std::clamp(value(GEN_SUSTAIN_VOL_ENV), 0.0, 1440.0) / 10.0,
                volume.release};
    // Clamped after the modulators are added: a zone below 0 cB is made up by what the velocity
    // and the volume take away.
    v.attenuationDb = std::clamp(kAttenuationScale * g[GEN_INITIAL_ATTENUATION] +
                                     modulated[GEN_INITIAL_ATTENUATION],
                                 0.0, 1440.0) /
                      10.0;
    v.cutoffCents = std::clamp(value(GEN_INITIAL_FILTER_FC), 1500.0, 13500.0);
    v.resonanceDb = std::clamp(value(GEN_INITIAL_FILTER_Q), 0.0, 960.0) / 10.0;
    const StageTimes modulation = stageTimes(value, GEN_DELAY_MOD_ENV, key);
    v.modulationEnvelope = {modulation.delay,
                            modulation.attack,
                            modulation.hold,
                            modulation.decay,
                            1.0 - std::clamp(value(GEN_SUSTAIN_MOD_ENV), 0.0, 1000.0) / 1000.0,
                            modulation.release};
    const auto cents = [&](uint16_t n) { return std::clamp(value(n), -12000.0, 12000.0); };
    v.modulationEnvelopeToPitch = cents(GEN_MOD_ENV_TO_PITCH);
    v.modulationEnvelopeToCutoff = cents(GEN_MOD_ENV_TO_FILTER_FC);
    v.vibrato =
        LfoSettings{seconds(value(GEN_DELAY_VIB_LFO), 5000.0), hertz(value(GEN_FREQ_VIB_LFO))};
    v.vibratoToPitch = cents(GEN_VIB_LFO_TO_PITCH);
    v.modulationLfo =
        LfoSettings{seconds(value(GEN_DELAY_MOD_LFO), 5000.0), hertz(value(GEN_FREQ_MOD_LFO))};
    v.modulationLfoToPitch = cents(GEN_MOD_LFO_TO_PITCH);
    v.modulationLfoToCutoff = cents(GEN_MOD_LFO_TO_FILTER_FC);
    v.modulationLfoToVolumeDb = std::clamp(value(GEN_MOD_LFO_TO_VOLUME), -960.0, 960.0) / 10.0;
    // The player plays the zone's own tuning; the modulators' share (the pitch wheel's) moves the
    // pitch the voice sends it.
    v.pitchCents = modulated[GEN_FINE_TUNE] + 100.0 * modulated[GEN_COARSE_TUNE];
    const double panShift = modulated[GEN_PAN];
    if (zone.stereo) {
        v.placement = Placement::Stereo;
        v.leftPan = std::clamp(zone.leftPan + panShift, -500.0, 500.0);
        v.rightPan = std::clamp(zone.rightPan + panShift, -500.0, 500.0);
    } else {
        v.placement = Placement::Mono;
        v.leftPan = v.rightPan = std::clamp(value(GEN_PAN), -500.0, 500.0);
    }
    v.reverbSend = std::clamp(value(GEN_REVERB_EFFECTS_SEND), 0.0, 1000.0) / 1000.0;
    v.chorusSend = std::clamp(value(GEN_CHORUS_EFFECTS_SEND), 0.0, 1000.0) / 1000.0;
    return v;
}

} // namespace plughost::voice
