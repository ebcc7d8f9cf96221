#include "host/render/SoundfontVoicing.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace plughost::patch {

namespace {

// Generator numbers of SoundFont 2.04.
enum Generator : uint16_t {
    GEN_MOD_LFO_TO_PITCH = 5,
    GEN_VIB_LFO_TO_PITCH = 6,
    GEN_MOD_ENV_TO_PITCH = 7,
    GEN_INITIAL_FILTER_FC = 8,
    GEN_INITIAL_FILTER_Q = 9,
    GEN_MOD_LFO_TO_FILTER_FC = 10,
    GEN_MOD_ENV_TO_FILTER_FC = 11,
    GEN_MOD_LFO_TO_VOLUME = 13,
    GEN_PAN = 17,
    GEN_DELAY_MOD_LFO = 21,
    GEN_FREQ_MOD_LFO = 22,
    GEN_DELAY_VIB_LFO = 23,
    GEN_FREQ_VIB_LFO = 24,
    GEN_DELAY_MOD_ENV = 25,
    GEN_ATTACK_MOD_ENV = 26,
    GEN_HOLD_MOD_ENV = 27,
    GEN_DECAY_MOD_ENV = 28,
    GEN_SUSTAIN_MOD_ENV = 29,
    GEN_RELEASE_MOD_ENV = 30,
    GEN_KEY_TO_MOD_ENV_HOLD = 31,
    GEN_KEY_TO_MOD_ENV_DECAY = 32,
    GEN_DELAY_VOL_ENV = 33,
    GEN_ATTACK_VOL_ENV = 34,
    GEN_HOLD_VOL_ENV = 35,
    GEN_DECAY_VOL_ENV = 36,
    GEN_SUSTAIN_VOL_ENV = 37,
    GEN_RELEASE_VOL_ENV = 38,
    GEN_KEY_TO_VOL_ENV_HOLD = 39,
    GEN_KEY_TO_VOL_ENV_DECAY = 40,
    GEN_INSTRUMENT = 41,
    GEN_KEY_RANGE = 43,
    GEN_VEL_RANGE = 44,
    GEN_INITIAL_ATTENUATION = 48,
    GEN_SAMPLE_ID = 53,
    GEN_COUNT = 61,
};

constexpr size_t kPresetHeaderSize = 38;
constexpr size_t kInstrumentSize = 22;
constexpr size_t kBagSize = 4;
constexpr size_t kGenSize = 4;
constexpr double kAttenuationScale = 0.4;
constexpr size_t kSampleHeaderSize = 46;
constexpr size_t kSampleTypeAt = 44;
constexpr uint16_t kMonoSample = 1;
constexpr uint16_t kRomSample = 0x8000;

uint16_t u16(const std::vector<uint8_t>& b, size_t at) {
    return at + 2 <= b.size() ? uint16_t(b[at] | b[at + 1] << 8) : 0;
}

// One zone's generators: which are set, and their amounts.
struct Zone {
    std::array<int16_t, GEN_COUNT> amount{};
    std::array<bool, GEN_COUNT> set{};
    int lowKey = 0, highKey = 127, lowVelocity = 0, highVelocity = 127;
    int link = -1; // instrument (preset zone) or sample (instrument zone); -1: a global zone

    bool plays(int32_t key, int32_t velocity) const {
        return key >= lowKey && key <= highKey && velocity >= lowVelocity &&
               velocity <= highVelocity;
    }
};

// The zones of record `index` of a header list (`headers` of `headerSize` bytes each, whose bag
// index sits at bagAt), read from its bags and generators; the terminal record ends the list.
std::vector<Zone> zonesOf(size_t index, const std::vector<uint8_t>& headers, size_t headerSize,
                          size_t bagAt, const std::vector<uint8_t>& bags,
                          const std::vector<uint8_t>& gens, uint16_t linkGenerator) {
    std::vector<Zone> zones;
    const size_t headerCount = headers.size() / headerSize;
    if (index + 1 >= headerCount) {
        return zones;
    }
    const size_t bagCount = bags.size() / kBagSize;
    const size_t genCount = gens.size() / kGenSize;
    const size_t firstBag = u16(headers, index * headerSize + bagAt);
    const size_t endBag = std::min<size_t>(u16(headers, (index + 1) * headerSize + bagAt),
                                           bagCount > 0 ? bagCount - 1 : 0);
    for (size_t b = firstBag; b < endBag; ++b) {
        const size_t firstGen = u16(bags, b * kBagSize);
        const size_t endGen = std::min<size_t>(u16(bags, (b + 1) * kBagSize), genCount);
        Zone zone;
        for (size_t g = firstGen; g < endGen; ++g) {
            const uint16_t oper = u16(gens, g * kGenSize);
            const auto amount = static_cast<int16_t>(u16(gens, g * kGenSize + 2));
            const uint8_t low = gens[g * kGenSize + 2], high = gens[g * kGenSize + 3];
            if (oper == GEN_KEY_RANGE) {
                zone.lowKey = low;
                zone.highKey = high;
            } else if (oper == GEN_VEL_RANGE) {
                zone.lowVelocity = low;
                zone.highVelocity = high;
            } else if (oper == linkGenerator) {
                zone.link = static_cast<uint16_t>(amount);
                break; // the link ends the zone
            } else if (oper < GEN_COUNT) {
                zone.amount[oper] = amount;
                zone.set[oper] = true;
            }
        }
        // Only the first zone may be global; a later zone without its link is ignored.
        if (zone.link >= 0 || b == firstBag) {
            zones.push_back(zone);
        }
    }
    return zones;
}

// The default of every generator the voicing reads.
int16_t defaultOf(uint16_t g) {
    switch (g) {
    case GEN_DELAY_MOD_LFO:
    case GEN_DELAY_VIB_LFO:
    case GEN_DELAY_MOD_ENV:
    case GEN_ATTACK_MOD_ENV:
    case GEN_HOLD_MOD_ENV:
    case GEN_DECAY_MOD_ENV:
    case GEN_RELEASE_MOD_ENV:
    case GEN_DELAY_VOL_ENV:
    case GEN_ATTACK_VOL_ENV:
    case GEN_HOLD_VOL_ENV:
    case GEN_DECAY_VOL_ENV:
    case GEN_RELEASE_VOL_ENV:
        return -12000;
    case GEN_INITIAL_FILTER_FC:
        return 13500;
    default:
        return 0;
    }
}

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
    return readPresetData(path, data_);
}

std::optional<NoteVoicing> SoundfontVoicing::voicingFor(int32_t bank, int32_t preset, int32_t key,
                                                        int32_t velocity) const {
    const size_t presets = data_.phdr.size() / kPresetHeaderSize;
    size_t index = presets;
    for (size_t i = 0; i + 1 < presets; ++i) {
        if (u16(data_.phdr, i * kPresetHeaderSize + 20) == preset &&
            u16(data_.phdr, i * kPresetHeaderSize + 22) == bank) {
            index = i;
            break;
        }
    }
    if (index == presets) {
        return std::nullopt;
    }
    const std::vector<Zone> presetZones =
        zonesOf(index, data_.phdr, kPresetHeaderSize, 24, data_.pbag, data_.pgen, GEN_INSTRUMENT);
    const Zone* presetGlobal =
        !presetZones.empty() && presetZones[0].link < 0 ? &presetZones[0] : nullptr;
    const size_t samples = data_.shdr.size() / kSampleHeaderSize;
    std::optional<NoteVoicing> voicing;
    double leadingAttenuation = 0.0;
    for (const Zone& pz : presetZones) {
        if (pz.link < 0 || !pz.plays(key, velocity)) {
            continue;
        }
        const std::vector<Zone> instrumentZones =
            zonesOf(static_cast<size_t>(pz.link), data_.inst, kInstrumentSize, 20, data_.ibag,
                    data_.igen, GEN_SAMPLE_ID);
        const Zone* instrumentGlobal =
            !instrumentZones.empty() && instrumentZones[0].link < 0 ? &instrumentZones[0] : nullptr;
        for (const Zone& iz : instrumentZones) {
            if (iz.link < 0 || !iz.plays(key, velocity)) {
                continue;
            }
            const auto sample = static_cast<size_t>(iz.link);
            const uint16_t type = sample < samples
                                      ? u16(data_.shdr, sample * kSampleHeaderSize + kSampleTypeAt)
                                      : kMonoSample;
            if (type & kRomSample) {
                continue; // the player makes no layer of it
            }
            const auto value = [&](uint16_t g) {
                double v = iz.set[g] ? iz.amount[g]
                           : instrumentGlobal != nullptr && instrumentGlobal->set[g]
                               ? instrumentGlobal->amount[g]
                               : defaultOf(g);
                v += pz.set[g]                                         ? pz.amount[g]
                     : presetGlobal != nullptr && presetGlobal->set[g] ? presetGlobal->amount[g]
                                                                       : 0;
                return v;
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
            if (type & kMonoSample) {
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
    }
    return voicing;
}

} // namespace plughost::patch
