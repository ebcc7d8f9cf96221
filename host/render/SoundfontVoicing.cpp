#include "host/render/SoundfontVoicing.h"

#include "sf2/PresetRule.h"
#include "sf2/Records.h"
#include "sf2/Zones.h"

#include <algorithm>
#include <cmath>

namespace plughost::render {

namespace {

using namespace sf2; // the generator numbers (GEN_...)

constexpr double kAttenuationScale = 0.4;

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

// The volume envelope of one zone pair.
VolumeEnvelope volumeEnvelope(const auto& value, int32_t key) {
    const StageTimes t = stageTimes(value, GEN_DELAY_VOL_ENV, key);
    return {t.delay,
            t.attack,
            t.hold,
            t.decay,
            std::clamp(value(GEN_SUSTAIN_VOL_ENV), 0.0, 1440.0) / 10.0,
            t.release};
}

// Everything but the volume envelope and the pans, of one zone pair.
void modulation(const auto& value, int32_t key, NoteVoicing& v) {
    // SoundFonts are voiced on hardware that attenuates by 0.4 of the generator's centibels,
    // and General MIDI sets are balanced for it (fluidsynth plays them so): the full value
    // leaves attenuated instruments up to 5 dB too quiet against the rest.
    v.attenuationDb =
        kAttenuationScale * std::clamp(value(GEN_INITIAL_ATTENUATION), 0.0, 1440.0) / 10.0;
    v.cutoffCents = std::clamp(value(GEN_INITIAL_FILTER_FC), 1500.0, 13500.0);
    v.resonanceDb = std::clamp(value(GEN_INITIAL_FILTER_Q), 0.0, 960.0) / 10.0;
    const StageTimes t = stageTimes(value, GEN_DELAY_MOD_ENV, key);
    v.modulationEnvelope = {t.delay,
                            t.attack,
                            t.hold,
                            t.decay,
                            1.0 - std::clamp(value(GEN_SUSTAIN_MOD_ENV), 0.0, 1000.0) / 1000.0,
                            t.release};
    const auto cents = [&](uint16_t g) { return std::clamp(value(g), -12000.0, 12000.0); };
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
}

} // namespace

bool SoundfontVoicing::read(const std::string& path) {
    if (!readPresetData(path, data_)) {
        return false;
    }
    presets_ = sf2::PresetIndex(recordsOf(data_));
    return true;
}

namespace {

// A preset zone and one zone of its instrument, with the global zones that give their defaults.
struct ZonePair {
    const sf2::ZoneGenerators& preset;
    const sf2::ZoneGenerators* presetGlobal;
    const sf2::ZoneGenerators& instrument;
    const sf2::ZoneGenerators* instrumentGlobal;
};

// Calls visit with every pair of a preset zone that links an instrument and passes `take` and a
// zone of that instrument, in file order, until visit returns false.
template <class Take, class Visit>
void forEachZonePair(const sf2::PresetData& records, uint32_t preset, Take take, Visit visit) {
    const std::vector<sf2::ZoneGenerators> presetZones =
        sf2::zonesOf(records, sf2::Level::Preset, preset);
    const sf2::ZoneGenerators* presetGlobal = sf2::globalZone(presetZones);
    for (const sf2::ZoneGenerators& pz : presetZones) {
        if (pz.link < 0 || !take(pz)) {
            continue;
        }
        const std::vector<sf2::ZoneGenerators> instrumentZones =
            sf2::zonesOf(records, sf2::Level::Instrument, uint32_t(pz.link));
        const sf2::ZoneGenerators* instrumentGlobal = sf2::globalZone(instrumentZones);
        for (const sf2::ZoneGenerators& iz : instrumentZones) {
            if (!visit(ZonePair{pz, presetGlobal, iz, instrumentGlobal})) {
                return;
            }
        }
    }
}

// One more layer of a note into its voicing: the leading zone (least attenuation) gives all but
// the volume envelope, which is the most open of the layers' stage by stage; every mono layer
// keeps its pan.
void addLayer(const ZonePair& zones, bool mono, int32_t key, std::optional<NoteVoicing>& voicing,
              double& leadingAttenuation) {
    const auto value = [&](int g) {
        return double(sf2::combinedValue(g, zones.instrument, zones.instrumentGlobal, zones.preset,
                                         zones.presetGlobal));
    };
    const VolumeEnvelope e = volumeEnvelope(value, key);
    const double attenuation = value(GEN_INITIAL_ATTENUATION);
    if (!voicing || attenuation < leadingAttenuation) {
        if (!voicing) {
            voicing.emplace();
            voicing->volume = e;
        }
        modulation(value, key, *voicing);
        leadingAttenuation = attenuation;
    }
    if (mono) {
        voicing->monoPans.push_back(std::clamp(value(GEN_PAN), -500.0, 500.0));
    } else {
        voicing->stereoLayers = true;
    }
    // Every layer of the voice must be heard: the soonest start, the longest stages.
    VolumeEnvelope& best = voicing->volume;
    best.delay = std::min(best.delay, e.delay);
    best.attack = std::min(best.attack, e.attack);
    best.hold = std::max(best.hold, e.hold);
    best.decay = std::max(best.decay, e.decay);
    best.sustainDb = std::min(best.sustainDb, e.sustainDb);
    best.release = std::max(best.release, e.release);
}

} // namespace

std::optional<NoteVoicing> SoundfontVoicing::voicingFor(int32_t bank, int32_t preset, int32_t key,
                                                        int32_t velocity) const {
    const sf2::PresetData records = recordsOf(data_);
    uint32_t index = 0;
    if (!presets_.find(bank, preset, index)) {
        return std::nullopt;
    }
    std::optional<NoteVoicing> voicing;
    double leadingAttenuation = 0.0;
    // The render plans no preset of more layers on one note or more zone pairs than these
    // (ChannelPlan.h); the walk stops there all the same, so no file makes a note's look-up
    // unbounded in time or memory.
    uint64_t pairs = 0;
    int32_t layers = 0;
    const auto plays = [&](const sf2::ZoneGenerators& z) { return z.plays(key, velocity); };
    forEachZonePair(records, index, plays, [&](const ZonePair& zones) {
        if (++pairs > kMostZonePairs || layers >= kMostLayersPerNote) {
            return false;
        }
        if (zones.instrument.link < 0 || !plays(zones.instrument)) {
            return true;
        }
        sf2::SampleHeader sample;
        const uint16_t type = records.sampleHeader(uint32_t(zones.instrument.link), sample)
                                  ? sample.sampleType
                                  : uint16_t(sf2::kSampleMono);
        if (type & sf2::kSampleRom) {
            return true; // the player makes no layer of it
        }
        ++layers;
        addLayer(zones, (type & sf2::kSampleMono) != 0, key, voicing, leadingAttenuation);
        return true;
    });
    return voicing;
}

std::optional<double> SoundfontVoicing::longestRelease(int32_t bank, int32_t preset) const {
    const sf2::PresetData records = recordsOf(data_);
    uint32_t index = 0;
    if (!presets_.find(bank, preset, index)) {
        return std::nullopt;
    }
    std::optional<double> longest;
    const auto every = [](const sf2::ZoneGenerators&) { return true; };
    forEachZonePair(records, index, every, [&](const ZonePair& zones) {
        if (zones.instrument.link >= 0) {
            // As volumeEnvelope() reads it (the release does not follow the key).
            const double release =
                seconds(double(sf2::combinedValue(GEN_RELEASE_VOL_ENV, zones.instrument,
                                                  zones.instrumentGlobal, zones.preset,
                                                  zones.presetGlobal)),
                        8000.0);
            longest = std::max(longest.value_or(0.0), release);
        }
        return true;
    });
    return longest;
}

} // namespace plughost::render
