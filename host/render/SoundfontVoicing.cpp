#include "host/render/SoundfontVoicing.h"

#include "sf2/PresetRule.h"
#include "sf2/Records.h"
#include "sf2/Zones.h"

#include <algorithm>
#include <cmath>

namespace plughost::render {

namespace {

using namespace sf2; // the generator numbers (GEN_...)

double seconds(double timecents, double highest) {
    return std::pow(2.0, std::clamp(timecents, -12000.0, highest) / 1200.0);
}

} // namespace

bool SoundfontVoicing::read(const std::string& path,
                            const voice::DefaultModulatorOptions& defaults) {
    if (!readPresetData(path, data_)) {
        return false;
    }
    presets_ = sf2::PresetIndex(recordsOf(data_));
    defaults_ = voice::defaultModulators(defaults);
    return true;
}

namespace {

// A preset zone and one zone of its instrument, with the global zones that give their defaults,
// and their places in their lists.
struct ZonePair {
    const sf2::ZoneGenerators& preset;
    const sf2::ZoneGenerators* presetGlobal;
    const sf2::ZoneGenerators& instrument;
    const sf2::ZoneGenerators* instrumentGlobal;
    uint32_t presetZone;
    uint32_t instrumentZone;

    double value(int g) const {
        return double(sf2::combinedValue(g, instrument, instrumentGlobal, preset, presetGlobal));
    }
};

// Calls visit with every pair of a preset zone that links an instrument and passes `take` and a
// zone of that instrument, in file order, until visit returns false.
template <class Take, class Visit>
void forEachZonePair(const sf2::PresetData& records, uint32_t preset, Take take, Visit visit) {
    const std::vector<sf2::ZoneGenerators> presetZones =
        sf2::zonesOf(records, sf2::Level::Preset, preset);
    const sf2::ZoneGenerators* presetGlobal = sf2::globalZone(presetZones);
    for (uint32_t p = 0; p < presetZones.size(); ++p) {
        const sf2::ZoneGenerators& pz = presetZones[p];
        if (pz.link < 0 || !take(pz)) {
            continue;
        }
        const std::vector<sf2::ZoneGenerators> instrumentZones =
            sf2::zonesOf(records, sf2::Level::Instrument, uint32_t(pz.link));
        const sf2::ZoneGenerators* instrumentGlobal = sf2::globalZone(instrumentZones);
        for (uint32_t i = 0; i < instrumentZones.size(); ++i) {
            if (!visit(ZonePair{pz, presetGlobal, instrumentZones[i], instrumentGlobal, p, i})) {
                return;
            }
        }
    }
}

// What the player reads of the pair: the sample, its offsets, modes, root key and tuning.
PlayerZone playerZoneOf(const ZonePair& zones) {
    PlayerZone zone;
    zone.sample = static_cast<uint16_t>(zones.instrument.link);
    for (size_t k = 0; k < PlayerZone::kGenerators.size(); ++k) {
        const uint16_t g = PlayerZone::kGenerators[k];
        double value = zones.value(g);
        if (g == GEN_SCALE_TUNING && value == 0.0) {
            value = 100.0; // the voice holds the pitch at the root key's instead
        }
        zone.values[k] = static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0));
    }
    return zone;
}

// How the player plays a zone's sample: as the player pairs them (a left or right sample whose
// link names another header inside the table, neither mono nor ROM, of the opposite side), the
// other half's header index; -1 for a sample it plays alone.
int32_t stereoPartner(const sf2::PresetData& records, uint32_t index) {
    sf2::SampleHeader sample, partner;
    if (!records.sampleHeader(index, sample) || (sample.sampleType & sf2::kSampleMono) ||
        (sample.sampleType & sf2::kSampleRom)) {
        return -1;
    }
    const uint32_t link = sample.sampleLink;
    if (link == index || uint64_t(link) + 1 >= records.shdr.count ||
        !records.sampleHeader(link, partner) ||
        (partner.sampleType & (sf2::kSampleMono | sf2::kSampleRom))) {
        return -1;
    }
    const auto left = [](uint16_t type) { return (type & sf2::kSampleLeft) != 0; };
    const auto right = [&](uint16_t type) {
        return (type & sf2::kSampleRight) != 0 && !left(type);
    };
    const bool paired =
        left(sample.sampleType) ? right(partner.sampleType) : left(partner.sampleType);
    return paired ? int32_t(link) : -1;
}

bool isLeftHalf(const sf2::PresetData& records, uint32_t index) {
    sf2::SampleHeader sample;
    return records.sampleHeader(index, sample) && (sample.sampleType & sf2::kSampleLeft) != 0;
}

} // namespace

bool SoundfontVoicing::prepareZones(int32_t bank, int32_t preset, ZoneSoundfont& zones) {
    const sf2::PresetData records = recordsOf(data_);
    uint32_t index = 0;
    if (!presets_.find(bank, preset, index)) {
        return true;
    }
    // Not structured bindings: a lambda below uses them, which C++20 lets only some compilers do.
    const auto inserted = prepared_.try_emplace(index);
    const auto list = inserted.first;
    const bool added = inserted.second;
    bool room = true;
    uint64_t pairs = 0;
    const auto every = [](const sf2::ZoneGenerators&) { return true; };
    // The merged modulators, one set per pair of zones, shared by every note of the pair.
    std::map<std::pair<uint32_t, uint32_t>, std::shared_ptr<const voice::ModulatorSet>> merged;
    forEachZonePair(records, index, every, [&](const ZonePair& pair) {
        if (++pairs > kMostZonePairs) {
            return false;
        }
        if (pair.instrument.link < 0) {
            return true;
        }
        const int32_t number = zones.add(playerZoneOf(pair));
        room = number >= 0 && room;
        const auto sample = uint32_t(pair.instrument.link);
        sf2::SampleHeader header;
        if (!added || !records.sampleHeader(sample, header) ||
            (header.sampleType & sf2::kSampleRom)) {
            return true; // prepared before, or the player makes no layer of it
        }
        PreparedZone z;
        z.lowKey = std::max(pair.preset.lowKey, pair.instrument.lowKey);
        z.highKey = std::min(pair.preset.highKey, pair.instrument.highKey);
        z.lowVelocity = std::max(pair.preset.lowVelocity, pair.instrument.lowVelocity);
        z.highVelocity = std::min(pair.preset.highVelocity, pair.instrument.highVelocity);
        z.sample = int32_t(sample);
        z.partner = stereoPartner(records, sample);
        z.leftHalf = isLeftHalf(records, sample);
        z.pan = pair.value(GEN_PAN);
        ZoneVoicing& v = z.voicing;
        v.playerZone = number;
        v.preset = index;
        for (int g = 0; g < sf2::kGeneratorCount; ++g) {
            v.generators[size_t(g)] = pair.value(g);
        }
        auto [set, fresh] = merged.try_emplace(std::pair(pair.presetZone, pair.instrumentZone));
        if (fresh) {
            static const std::vector<sf2::Modulator> none;
            set->second = std::make_shared<const voice::ModulatorSet>(voice::ModulatorSet::merged(
                defaults_,
                pair.instrumentGlobal != nullptr ? &pair.instrumentGlobal->modulators : nullptr,
                pair.instrument.modulators,
                pair.presetGlobal != nullptr ? &pair.presetGlobal->modulators : nullptr,
                pair.preset.modulators));
        }
        v.modulators = set->second;
        const double root = v.generators[GEN_OVERRIDING_ROOT_KEY];
        // As the player reads them: 16-bit values.
        v.scale = std::clamp(v.generators[GEN_SCALE_TUNING], -32768.0, 32767.0) / 100.0;
        v.rootKey = root >= 0.0 ? std::min(root, 32767.0) : double(header.originalPitch);
        v.correction = header.pitchCorrection / 100.0;
        v.tuning =
            v.generators[GEN_COARSE_TUNE] + v.generators[GEN_FINE_TUNE] / 100.0 + v.correction;
        v.stereo = z.partner >= 0;
        if (v.stereo) {
            // Until the other half's zone shows up (it need not), the pair plays as the player
            // plays it, each half on its side, moved by this zone's pan.
            v.leftPan = -500.0 + z.pan;
            v.rightPan = 500.0 + z.pan;
        }
        list->second.push_back(std::move(z));
        return true;
    });
    partners_.reserve(size_t(kMostLayersPerNote));
    ownPans_.reserve(size_t(kMostLayersPerNote));
    return room;
}

void SoundfontVoicing::zonesFor(int32_t bank, int32_t preset, int32_t key, int32_t velocity,
                                std::vector<ZoneVoicing>& out) const {
    out.clear();
    partners_.clear(); // each voice's stereo partner sample, -1: none, -2: found
    ownPans_.clear();  // each voice's zone's pan
    uint32_t index = 0;
    const auto list = presets_.find(bank, preset, index) ? prepared_.find(index) : prepared_.end();
    if (list == prepared_.end()) {
        return;
    }
    for (const PreparedZone& z : list->second) {
        if (int32_t(out.size()) >= kMostLayersPerNote) {
            break;
        }
        if (key < z.lowKey || key > z.highKey || velocity < z.lowVelocity ||
            velocity > z.highVelocity) {
            continue;
        }
        // The other half of a pair already voiced: that voice plays both halves; this zone
        // gives its half's pan.
        bool paired = false;
        for (size_t v = 0; v < out.size() && !paired; ++v) {
            if (partners_[v] == z.sample) {
                (z.leftHalf ? out[v].leftPan : out[v].rightPan) = z.pan;
                (z.leftHalf ? out[v].rightPan : out[v].leftPan) = ownPans_[v];
                partners_[v] = -2; // the pair is complete
                paired = true;
            }
        }
        if (paired || z.voicing.playerZone < 0) {
            continue;
        }
        out.push_back(z.voicing);
        partners_.push_back(z.partner);
        ownPans_.push_back(z.pan);
    }
}

std::vector<SoundfontVoicing> readVoicings(const std::vector<std::string>& paths,
                                           const voice::DefaultModulatorOptions& defaults) {
    std::vector<SoundfontVoicing> voicings(paths.size());
    for (size_t f = 0; f < paths.size(); ++f) {
        if (!voicings[f].read(paths[f], defaults)) {
            return {};
        }
    }
    return voicings;
}

int32_t SoundfontVoicing::mostZonesPerNote(int32_t bank, int32_t preset) const {
    uint32_t index = 0;
    if (!presets_.find(bank, preset, index)) {
        return 0;
    }
    bool complete = true;
    return std::min(mostLayersPerNote(recordsOf(data_), index, complete), kMostLayersPerNote);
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
