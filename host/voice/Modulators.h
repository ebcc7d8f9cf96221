// The modulators of one voice: the default ones, the instrument's and the preset's, merged as the
// SoundFont format layers them, and what they add to the voice's generators for the note and its
// channel's controllers. The voice applies them again whenever a controller they read moves, so
// everything that does not depend on the controllers is worked out once, when they are merged.
#pragma once

#include "host/voice/ModulatorSource.h"
#include "sf2/Generators.h"
#include "sf2/Modulators.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace plughost::voice {

struct DefaultModulatorOptions {
    // Velocity -> initial cutoff (-2400 cents, linear, max->min). Left out unless asked for, as
    // fluidsynth leaves it out: it dulls soft notes.
    bool velocityToCutoff = false;
};

// The default modulators as this host uses them: velocity, CC7 and CC11 -> attenuation (concave,
// max->min, 960 cB); velocity -> cutoff when asked for; channel pressure and CC1 -> vibrato LFO to
// pitch (50 cents); CC10 -> pan (bipolar, 500: General MIDI puts 0 and 127 at the sides); CC91 ->
// reverb send, CC93 -> chorus send (200); the pitch wheel -> fine tune (bipolar, 12700, scaled by
// the wheel's sensitivity: the wheel bends by exactly its range).
std::vector<sf2::Modulator> defaultModulators(const DefaultModulatorOptions& options = {});

class ModulatorSet {
public:
    // The modulators of one zone pair: the defaults; the instrument's global zone's modulators,
    // replaced by identical ones of the instrument zone; those replace identical defaults (or are
    // added); the preset's global zone's modulators, replaced by identical ones of the preset
    // zone; those are added to identical ones of the instrument level, the defaults among them
    // (amounts summed), or appended. Within one zone's own list, only the first of identical
    // modulators counts. A modulator the host cannot read (ModulatorSource::readable, or a
    // transform other than linear and absolute value) or whose destination is no generator
    // (0..60; a link) is left out before anything is merged. Global zones may be null.
    static ModulatorSet merged(const std::vector<sf2::Modulator>& defaults,
                               const std::vector<sf2::Modulator>* instrumentGlobal,
                               const std::vector<sf2::Modulator>& instrument,
                               const std::vector<sf2::Modulator>* presetGlobal,
                               const std::vector<sf2::Modulator>& preset);

    // Adds every modulator's output (amount x source x amount source, then its transform) to
    // out[destination]. Allocates nothing.
    void apply(const ModulatorInputs& in, std::array<double, sf2::kGeneratorCount>& out) const;

    // Whether any modulator reads this MIDI controller (as its source or its amount source).
    bool readsController(int32_t cc) const;
    // Whether any modulator reads this general source: velocity 2, key 3, poly pressure 10,
    // channel pressure 13, pitch wheel 14, wheel sensitivity 16 (never 0, no controller).
    bool readsGeneral(int32_t index) const;

    // The merged modulators in order; a summed amount beyond 16 bits is shown at its limit (apply
    // uses the whole sum).
    const std::vector<sf2::Modulator>& modulators() const { return modulators_; }

private:
    struct Prepared {
        ModulatorSource source;
        ModulatorSource amountSource;
        double amount = 0.0;
        uint8_t destination = 0;
        bool absolute = false;
    };

    std::vector<sf2::Modulator> modulators_;
    std::vector<Prepared> prepared_;
    std::bitset<128> controllers_;
    std::bitset<128> generals_;
};

} // namespace plughost::voice
