/*
 * Builds the host's default modulators and merges a zone pair's modulators into a ModulatorSet,
 * which then adds their outputs to a voice's generator values. merged first cuts each zone list
 * down to its usable, first-of-identical entries. It then layers them: instrument global under
 * instrument zone, replacing defaults; preset global under preset zone, summed onto that result.
 * Each merged entry is turned once into a Prepared record (two ModulatorSource curves, the full
 * amount as a double, destination, transform). Two bitsets record which controllers and general
 * sources are read, so apply only multiplies and adds and callers can ask
 * readsController/readsGeneral before reapplying.
 */
#include "host/voice/Modulators.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plughost::voice {

namespace {

// Source enumerators of the defaults: index | controller flag 0x80 | max->min 0x100 |
// bipolar 0x200 | curve << 10.
constexpr uint16_t kConcave = sf2::MOD_CURVE_CONCAVE << 10;
// Flag bits of a source enumerator, combined with an index; e.g. controller(7) | kMaxToMin gives
// 0x187.
constexpr uint16_t kController = 0x80;
constexpr uint16_t kMaxToMin = 0x100;
constexpr uint16_t kBipolar = 0x200;

constexpr uint16_t controller(uint16_t cc) {
    return uint16_t(kController | cc);
}

// A modulator enters the merge only when both its sources can be read, its transform is linear or
// absolute, and its destination indexes a generator slot, so apply can write out[destination]
// unchecked.
bool usable(const sf2::Modulator& m) {
    return ModulatorSource::readable(m.source) && ModulatorSource::readable(m.amountSource) &&
           (m.transform == sf2::MOD_TRANSFORM_LINEAR ||
            m.transform == sf2::MOD_TRANSFORM_ABSOLUTE) &&
           m.destination < sf2::kGeneratorCount;
}

// A merged modulator with its whole amount (a preset's amount added to an instrument's may pass
// 16 bits).
struct Entry {
    sf2::Modulator modulator;
    // Kept as 32 bits because summing, e.g. 32000 from the instrument level and 32000 from the
    // preset, gives 64000, beyond int16_t.
    int32_t amount;
};

// One zone's usable modulators, the first of identical ones only.
std::vector<Entry> ownList(const std::vector<sf2::Modulator>* list) {
    std::vector<Entry> own;
    if (list == nullptr) {
        return own;
    }
    // Only usable modulators enter `own`, so an unusable one never blocks a later identical usable
    // one; a later duplicate of a kept one is dropped whatever its amount.
    for (const sf2::Modulator& m : *list) {
        const bool seen =
            std::ranges::any_of(own, [&](const Entry& e) { return e.modulator.sameIdentity(m); });
        if (usable(m) && !seen) {
            own.push_back({m, m.amount});
        }
    }
    return own;
}

// Linear search; merging is quadratic in list length, which is done once per zone pair, not per
// apply.
std::vector<Entry>::iterator identical(std::vector<Entry>& list, const sf2::Modulator& m) {
    return std::ranges::find_if(list, [&](const Entry& e) { return e.modulator.sameIdentity(m); });
}

// Each of `from` replaces its identical one in `into`, or is appended.
void replaceOrAppend(std::vector<Entry>& into, const std::vector<Entry>& from) {
    // Replacement keeps the replaced entry's position, so merged order follows the first list with
    // new entries at the end.
    for (const Entry& e : from) {
        const auto at = identical(into, e.modulator);
        if (at != into.end()) {
            *at = e;
        } else {
            into.push_back(e);
        }
    }
}

void noteReads(uint16_t enumerator, std::bitset<128>& controllers, std::bitset<128>& generals) {
    const sf2::ModulatorSource s = sf2::decodeModulatorSource(enumerator);
    if (s.controller) {
        // The controller index goes into `controllers`, the rest into `generals`; "no source" is
        // never recorded, so readsGeneral cannot report it.
        controllers.set(s.index);
    } else if (s.index != sf2::MOD_SOURCE_NONE) {
        generals.set(s.index);
    }
}

} // namespace

std::vector<sf2::Modulator> defaultModulators(const DefaultModulatorOptions& options) {
    using namespace sf2;
    // Velocity to attenuation comes first, the optional cutoff modulator second, then the rest, so
    // modulators() lists the defaults in this order.
    std::vector<sf2::Modulator> list = {
        {MOD_SOURCE_VELOCITY | kMaxToMin | kConcave, GEN_INITIAL_ATTENUATION, 960, 0, 0},
    };
    if (options.velocityToCutoff) {
        list.push_back({MOD_SOURCE_VELOCITY | kMaxToMin, GEN_INITIAL_FILTER_FC, -2400, 0, 0});
    }
    const std::vector<sf2::Modulator> rest = {
        {MOD_SOURCE_CHANNEL_PRESSURE, GEN_VIB_LFO_TO_PITCH, 50, 0, 0},
        {controller(1), GEN_VIB_LFO_TO_PITCH, 50, 0, 0},
        {uint16_t(controller(7) | kMaxToMin | kConcave), GEN_INITIAL_ATTENUATION, 960, 0, 0},
        {uint16_t(controller(10) | kBipolar), GEN_PAN, 500, 0, 0},
        {uint16_t(controller(11) | kMaxToMin | kConcave), GEN_INITIAL_ATTENUATION, 960, 0, 0},
        {controller(91), GEN_REVERB_EFFECTS_SEND, 200, 0, 0},
        {controller(93), GEN_CHORUS_EFFECTS_SEND, 200, 0, 0},
        {MOD_SOURCE_PITCH_WHEEL | kBipolar, GEN_FINE_TUNE, 12700,
         MOD_SOURCE_PITCH_WHEEL_SENSITIVITY, 0},
    };
    list.insert(list.end(), rest.begin(), rest.end());
    return list;
}

ModulatorSet ModulatorSet::merged(const std::vector<sf2::Modulator>& defaults,
                                  const std::vector<sf2::Modulator>* instrumentGlobal,
                                  const std::vector<sf2::Modulator>& instrument,
                                  const std::vector<sf2::Modulator>* presetGlobal,
                                  const std::vector<sf2::Modulator>& preset) {
    // The instrument level is settled before it meets the defaults: e.g. a default CC7 amount 960
    // replaced by an instrument's 500, then a preset's 480 added, gives 980; with no instrument
    // one it would be 1440.
    std::vector<Entry> instrumentLevel = ownList(instrumentGlobal);
    replaceOrAppend(instrumentLevel, ownList(&instrument));
    std::vector<Entry> all = ownList(&defaults);
    replaceOrAppend(all, instrumentLevel);

    std::vector<Entry> presetLevel = ownList(presetGlobal);
    replaceOrAppend(presetLevel, ownList(&preset));
    // presetLevel holds no two identical entries, so each of its entries is added to at most one
    // entry of `all`.
    for (const Entry& e : presetLevel) {
        const auto at = identical(all, e.modulator);
        if (at != all.end()) {
            at->amount += e.amount;
        } else {
            all.push_back(e);
        }
    }

    ModulatorSet set;
    set.modulators_.reserve(all.size());
    set.prepared_.reserve(all.size());
    for (const Entry& e : all) {
        sf2::Modulator shown = e.modulator;
        // Only the shown copy is clamped, e.g. 64000 shows as 32767; Prepared keeps 64000.
        shown.amount = int16_t(std::clamp<int32_t>(e.amount, std::numeric_limits<int16_t>::min(),
                                                   std::numeric_limits<int16_t>::max()));
        set.modulators_.push_back(shown);
        // The destination fits uint8_t because usable() already required it below kGeneratorCount.
        set.prepared_.push_back({ModulatorSource(e.modulator.source),
                                 ModulatorSource(e.modulator.amountSource), double(e.amount),
                                 uint8_t(e.modulator.destination),
                                 e.modulator.transform == sf2::MOD_TRANSFORM_ABSOLUTE});
        noteReads(e.modulator.source, set.controllers_, set.generals_);
        noteReads(e.modulator.amountSource, set.controllers_, set.generals_);
    }
    return set;
}

void ModulatorSet::apply(const ModulatorInputs& in,
                         std::array<double, sf2::kGeneratorCount>& out) const {
    for (const Prepared& p : prepared_) {
        // E.g. amount 960, source 0.5, amount source 1 gives 480; for absolute the sign is dropped
        // after the product. Values are added to what `out` already holds, so the caller supplies
        // the base values.
        const double output = p.amount * p.source.value(in) * p.amountSource.value(in);
        out[p.destination] += p.absolute ? std::abs(output) : output;
    }
}

bool ModulatorSet::readsController(int32_t cc) const {
    // Out-of-range numbers answer false instead of reaching bitset::test, which would throw.
    return cc >= 0 && cc < 128 && controllers_.test(size_t(cc));
}

bool ModulatorSet::readsGeneral(int32_t index) const {
    // Index 0 is excluded, matching noteReads, which never records "no source".
    return index > 0 && index < 128 && generals_.test(size_t(index));
}

} // namespace plughost::voice
