#include "host/render/ChannelPlan.h"

#include "host/midi/BusiestChannel.h"
#include "host/midi/MidiMessage.h"
#include "sf2/PresetRule.h"
#include "sf2/Zones.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace plughost::render {

namespace {

constexpr int32_t kPercussionChannel = 10;
constexpr int32_t kPercussionBank = 128;

// Why a preset header may not be played although the loader selects it: it starts more layers
// on one note than kMostLayersPerNote (empty when it may be played, or no preset data was read).
// Each header is weighed once.
class LayerBound {
public:
    explicit LayerBound(const std::vector<const PresetData*>& data) {
        for (const PresetData* d : data) {
            records_.push_back(d != nullptr ? std::optional(recordsOf(*d)) : std::nullopt);
        }
    }

    const std::string& reason(const SoundfontPreset& p) {
        const auto [known, added] = reasons_.try_emplace(std::pair(p.file, p.order));
        const auto file = static_cast<size_t>(p.file);
        if (added && file < records_.size() && records_[file]) {
            bool complete = true;
            const int32_t most = mostLayersPerNote(*records_[file], uint32_t(p.order), complete);
            const std::string limit =
                "; the most is " + std::to_string(kMostLayersPerNote) + " layers on one note";
            if (!complete && most <= kMostLayersPerNote) {
                known->second = "pairs more than " + std::to_string(kMostZonePairs) +
                                " preset and instrument zones" + limit;
            } else if (most > kMostLayersPerNote) {
                known->second = "starts " + std::string(complete ? "up to " : "at least ") +
                                std::to_string(most) + " layers on one note" + limit;
            }
        }
        return known->second;
    }

private:
    std::vector<std::optional<sf2::PresetData>> records_;   // by file
    std::map<std::pair<int, size_t>, std::string> reasons_; // by file and header position
};

// The loader has a preset for c that may be played: what it selects with c on its pins, not c's
// numbers as such.
bool hasPreset(const std::vector<SoundfontPreset>& presets, const PresetChoice& c,
               LayerBound& bound) {
    const SoundfontPreset* p = loaderSelection(presets, c.bank, c.preset);
    return p != nullptr && bound.reason(*p).empty();
}

// The file's first preset that the loader can select and that may be played, if any.
std::optional<PresetChoice> firstSelectable(const std::vector<SoundfontPreset>& presets,
                                            LayerBound& bound) {
    for (size_t i = 0; i < presets.size(); ++i) {
        if (unselectableReason(presets, i).empty() && bound.reason(presets[i]).empty()) {
            return PresetChoice{presets[i].bank, presets[i].preset};
        }
    }
    return std::nullopt;
}

// A choice the loader selects no preset for (its preset pin's low 8 bits are -1): silence.
PresetChoice silence(const PresetChoice& c) {
    return PresetChoice{c.bank, -1};
}

std::string text(const PresetChoice& c) {
    return std::to_string(c.bank) + ":" + std::to_string(c.preset);
}

// The start of a warning line: "no preset 7 in bank 3".
std::string missing(const PresetChoice& c) {
    return "no preset " + std::to_string(c.preset) + " in bank " + std::to_string(c.bank);
}

// What the render plays for a wanted preset, and the warning line when that is not it.
class PresetResolver {
public:
    PresetResolver(const std::vector<SoundfontPreset>& presets, LayerBound& bound,
                   std::vector<std::string>& warnings)
        : presets_(presets), bound_(bound), warnings_(warnings) {}

    PresetChoice resolve(const PresetChoice& wanted, bool percussion) {
        if (hasPreset(presets_, wanted, bound_)) {
            return wanted;
        }
        // A preset the loader selects but that may not be played: why, in place of "no preset".
        const SoundfontPreset* selected = loaderSelection(presets_, wanted.bank, wanted.preset);
        const std::string why = selected == nullptr
                                    ? missing(wanted)
                                    : "preset " + text(wanted) + " " + selected->name + " that " +
                                          bound_.reason(*selected);
        PresetChoice fallback =
            percussion ? PresetChoice{kPercussionBank, 0} : PresetChoice{0, wanted.preset};
        if (!hasPreset(presets_, fallback, bound_)) {
            const std::optional<PresetChoice> first = firstSelectable(presets_, bound_);
            if (!first) {
                report(wanted, why + (selected == nullptr ? " nor any" : ", and no other") +
                                   " the loader can select; rendering silence");
                return selected == nullptr ? wanted : silence(wanted);
            }
            fallback = *first;
        }
        report(wanted, why + "; playing " + text(fallback) + " " + presetName(presets_, fallback) +
                           " instead");
        return fallback;
    }

private:
    void report(const PresetChoice& wanted, std::string line) {
        if (reported_.insert({wanted.bank, wanted.preset}).second) {
            warnings_.push_back(std::move(line));
        }
    }

    const std::vector<SoundfontPreset>& presets_;
    LayerBound& bound_;
    std::vector<std::string>& warnings_;
    std::set<std::pair<int32_t, int32_t>> reported_;
};

// A forced preset is what the loader selects with those numbers on its pins: that, with a
// warning line when it is not the preset of those numbers.
std::optional<PresetChoice> forcedPreset(const std::vector<SoundfontPreset>& presets,
                                         std::optional<PresetChoice> forced, LayerBound& bound,
                                         std::vector<std::string>& warnings) {
    if (!forced) {
        return forced;
    }
    const SoundfontPreset* selected = loaderSelection(presets, forced->bank, forced->preset);
    if (selected != nullptr && !bound.reason(*selected).empty()) {
        // Played nowhere, as a forced preset the loader cannot select.
        warnings.push_back("preset " + text(PresetChoice{selected->bank, selected->preset}) + " " +
                           selected->name + " that " + bound.reason(*selected) +
                           "; rendering silence");
        return silence(*forced);
    }
    const bool sameNumbers =
        selected != nullptr && selected->bank == forced->bank && selected->preset == forced->preset;
    if (sameNumbers) {
        return forced;
    }
    std::string line = missing(*forced);
    const sf2::PinNumbers picked = sf2::numbersPicked(forced->bank, forced->preset);
    if (selected != nullptr || picked.preset < 0 || picked.bank < 0) {
        line += " that the loader can select (it reads the preset's low 8 bits and the "
                "bank's low 16 bits as signed numbers)";
    }
    if (selected == nullptr) {
        warnings.push_back(line + "; rendering silence");
        return forced;
    }
    forced = PresetChoice{selected->bank, selected->preset};
    warnings.push_back(line + "; playing " + text(*forced) + " " + selected->name +
                       ", which these numbers select");
    return forced;
}

// What the song asks the channel to play, by time, and whether the channel is a drum channel
// then.
struct WantedPreset {
    PresetChange change;
    bool percussion = false;
};

// The channel's bank, program and drum part, as the song's messages move them.
struct ChannelSetup {
    int32_t bank = 0; // the last bank select, for the next program
    int32_t program = 0;
    bool percussion = false;

    PresetChoice preset() const { return {percussion ? kPercussionBank : bank, program}; }
};

// What the song asks the channel to play, by time; a change at the time of the one before
// replaces it, so a program set at the very start never reports the default it replaces. The
// song-wide messages act before the channel messages of their instant, as the voice banks hear
// them: a reset (program 0, bank 0, channel 10 alone a drum channel) or a GS rhythm part.
std::vector<WantedPreset> wantedPresets(const std::vector<SongMessage>& song,
                                        std::span<const SongWideEvent> songWide, int32_t channel) {
    const bool percussionAtStart = channel == kPercussionChannel;
    ChannelSetup setup{0, 0, percussionAtStart};
    std::vector<WantedPreset> wanted{{{0.0, setup.preset()}, setup.percussion}};
    const auto ask = [&wanted, &setup](double seconds) {
        const WantedPreset asked{{seconds, setup.preset()}, setup.percussion};
        if (seconds <= wanted.back().change.seconds) {
            wanted.back() =
                WantedPreset{{wanted.back().change.seconds, asked.change.preset}, asked.percussion};
        } else {
            wanted.push_back(asked);
        }
    };
    size_t nextWide = 0;
    const auto songWideUntil = [&](double seconds) {
        for (; nextWide < songWide.size() && songWide[nextWide].seconds <= seconds; ++nextWide) {
            const midi::SongWideMessage& m = songWide[nextWide].message;
            if (m.resets()) {
                setup = ChannelSetup{0, 0, percussionAtStart};
            } else if (m.kind == midi::SongWideMessage::Kind::RhythmPart &&
                       m.channel == channel - 1) {
                setup.percussion = m.value != 0;
            } else {
                continue;
            }
            ask(songWide[nextWide].seconds);
        }
    };
    for (const SongMessage& m : song) {
        songWideUntil(m.seconds);
        const midi::MidiMessage message(m.message);
        if (message.channel() != channel - 1) {
            continue;
        }
        if (message.isController(midi::CC_BANK_SELECT)) {
            setup.bank = message.value(); // for the next program
        } else if (message.type() == midi::MessageType::ProgramChange) {
            setup.program = message.program();
            ask(m.seconds);
        }
    }
    songWideUntil(std::numeric_limits<double>::infinity());
    return wanted;
}

} // namespace

std::string presetName(const std::vector<SoundfontPreset>& presets, const PresetChoice& choice) {
    for (const SoundfontPreset& p : presets) {
        if (p.bank == choice.bank && p.preset == choice.preset) {
            return p.name;
        }
    }
    return "?";
}

std::string presetsText(const std::vector<SoundfontPreset>& presets,
                        const std::vector<PresetChange>& played) {
    std::set<std::pair<int32_t, int32_t>> seen;
    std::string line;
    size_t notShown = 0;
    for (const PresetChange& change : played) {
        const PresetChoice& p = change.preset;
        if (!seen.insert({p.bank, p.preset}).second) {
            continue;
        }
        if (seen.size() > kPresetsShown) {
            ++notShown;
            continue;
        }
        line += (line.empty() ? "" : ", ") + text(p) + " " + presetName(presets, p);
    }
    if (notShown > 0) {
        line += " and " + std::to_string(notShown) + " more";
    }
    if (played.size() > seen.size()) {
        line += " (" + std::to_string(played.size() - 1) + " changes)";
    }
    return line;
}

namespace {

// Whether some zone of preset header `index` leads through an instrument to a sample header.
bool reachesASample(const sf2::PresetData& records, uint32_t index) {
    for (const sf2::ZoneGenerators& pz : sf2::zonesOf(records, sf2::Level::Preset, index)) {
        if (pz.link < 0) {
            continue;
        }
        for (const sf2::ZoneGenerators& iz :
             sf2::zonesOf(records, sf2::Level::Instrument, uint32_t(pz.link))) {
            sf2::SampleHeader sample;
            if (iz.link >= 0 && records.sampleHeader(uint32_t(iz.link), sample)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

std::vector<std::string> silentPresets(const std::vector<ChannelPlan>& plans,
                                       const std::vector<SoundfontPreset>& presets,
                                       const std::vector<const PresetData*>& data) {
    std::vector<std::optional<sf2::PresetData>> records; // by file
    for (const PresetData* d : data) {
        records.push_back(d != nullptr ? std::optional(recordsOf(*d)) : std::nullopt);
    }
    std::set<std::pair<int, size_t>> checked; // files and header positions
    std::vector<std::string> lines;
    for (const ChannelPlan& plan : plans) {
        for (const PresetChange& change : plan.presets) {
            const SoundfontPreset* p =
                loaderSelection(presets, change.preset.bank, change.preset.preset);
            if (p == nullptr || static_cast<size_t>(p->file) >= records.size() ||
                !records[static_cast<size_t>(p->file)] ||
                !checked.insert(std::pair(p->file, p->order)).second ||
                reachesASample(*records[static_cast<size_t>(p->file)], uint32_t(p->order))) {
                continue;
            }
            lines.push_back("no zone in preset " + text(PresetChoice{p->bank, p->preset}) + " " +
                            p->name +
                            " that reaches a sample (its bags, instrument or sample links point "
                            "past the end of their lists); rendering silence");
        }
    }
    return lines;
}

std::vector<ChannelPlan> planChannels(const std::vector<SongMessage>& song,
                                      const std::vector<SoundfontPreset>& presets,
                                      const ChannelPlanOptions& options,
                                      std::vector<std::string>& warnings) {
    midi::BusiestChannel notes;
    for (const SongMessage& m : song) {
        notes.count(m.message);
    }
    LayerBound bound(options.data);
    const std::optional<PresetChoice> forced =
        forcedPreset(presets, options.forced, bound, warnings);
    PresetResolver resolver(presets, bound, warnings);
    std::vector<ChannelPlan> plans;
    for (int32_t channel = 1; channel <= 16; ++channel) {
        if (options.onlyChannel != 0 ? channel != options.onlyChannel
                                     : notes.noteOns(channel) == 0) {
            continue;
        }
        ChannelPlan plan;
        plan.channel = channel;
        plan.notes = notes.noteOns(channel);
        if (forced) {
            plan.presets.push_back({0.0, *forced});
            plans.push_back(std::move(plan));
            continue;
        }
        for (const WantedPreset& w : wantedPresets(song, options.songWide, channel)) {
            const PresetChoice chosen = resolver.resolve(w.change.preset, w.percussion);
            if (plan.presets.empty() || !(chosen == plan.presets.back().preset)) {
                plan.presets.push_back({w.change.seconds, chosen});
            }
        }
        plans.push_back(std::move(plan));
    }
    return plans;
}

std::vector<PresetChoice> playablePresets(const std::vector<SoundfontPreset>& presets,
                                          const ChannelPlanOptions& options, bool percussion,
                                          std::vector<std::string>& warnings) {
    LayerBound bound(options.data);
    const std::optional<PresetChoice> forced =
        forcedPreset(presets, options.forced, bound, warnings);
    // Not said for every number a channel could ask for: most are never asked.
    std::vector<std::string> fallbacks;
    PresetResolver resolver(presets, bound, fallbacks);
    const int32_t banks = percussion ? 1 : 128;
    std::vector<PresetChoice> table;
    table.reserve(static_cast<size_t>(banks) * 128);
    for (int32_t bank = 0; bank < banks; ++bank) {
        for (int32_t program = 0; program < 128; ++program) {
            const PresetChoice wanted{percussion ? kPercussionBank : bank, program};
            table.push_back(forced ? *forced : resolver.resolve(wanted, percussion));
        }
    }
    return table;
}

} // namespace plughost::render
