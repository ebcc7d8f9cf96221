#include "host/render/Render.h"
#include "host/render/RenderPatch.h"

#include "host/common/Utf16.h"
#include "host/midi/MidiMessage.h"
#include "host/newer/NewerPlugin.h"
#include "host/nodes/LoaderNode.h"
#include "host/nodes/OlderModuleNode.h"
#include "host/nodes/PlayerNode.h"
#include "host/nodes/PolyphonyNode.h"
#include "host/nodes/VoiceMuteNode.h"
#include "host/nodes/ZoneHandleNode.h"
#include "host/older/OlderPlugin.h"
#include "host/patch/MixNode.h"
#include "host/patch/Patch.h"
#include "host/patch/SongNode.h"
#include "host/render/RenderLength.h"
#include "host/render/SoundfontVoicing.h"
#include "host/render/ZoneSoundfont.h"
#include "host/voice/ToneBank.h"
#include "host/voice/VoiceBank.h"
#include "polyglide/PolyglidePinIndex.h"
#include "sampler/SoundfontOscillator2PinIndex.h"
#include "voicemute/VoiceMutePinIndex.h"

#include <algorithm>
#include <array>
#include <cmath>

// The plug-in nodes (host/nodes) and the voice (host/voice) that the render's patch is made of.
namespace plughost::render {
using nodes::LoaderFile;
using nodes::LoaderNode;
using nodes::LoaderSelection;
using nodes::makeOlderModuleNode;
using nodes::PlayerNode;
using nodes::PolyphonyNode;
using nodes::PolyphonySettings;
using nodes::VoiceMuteNode;
using voice::ToneBank;
using voice::VoiceBank;
using voice::VoiceBankOptions;
} // namespace plughost::render

namespace plughost::render {

namespace {

#if defined(_WIN32)
constexpr const char* kSuffix = ".dll";
#else
constexpr const char* kSuffix = ".so";
#endif

std::vector<patch::TimedMessage> timed(const std::vector<SongMessage>& song, int32_t rate) {
    std::vector<patch::TimedMessage> out;
    out.reserve(song.size());
    for (const SongMessage& m : song) {
        out.push_back(patch::TimedMessage{hostTime(m.seconds, rate), m.message});
    }
    return out;
}

// The song's resets as the voice banks hear them: a System Reset at each one's time.
std::vector<patch::TimedMessage> resets(const std::vector<SongWideEvent>& songWide, int32_t rate) {
    std::vector<patch::TimedMessage> out;
    for (const SongWideEvent& e : songWide) {
        if (e.message.resets()) {
            out.push_back(patch::TimedMessage{hostTime(e.seconds, rate),
                                              midi::MidiMessage::systemReset().packed()});
        }
    }
    return out;
}

} // namespace

bool loadPlugins(const RenderOptions& o, Plugins& plugins, std::string& error) {
    const std::string folder = o.pluginFolder.empty() ? "." : o.pluginFolder;
    plugins.sampler = newer::NewerPlugin::load(folder + "/zorsampler" + kSuffix, error);
    if (!plugins.sampler) {
        return false;
    }
    plugins.polyglide = older::OlderPlugin::load(folder + "/jqpolyglide" + kSuffix, error);
    if (!plugins.polyglide) {
        return false;
    }
    plugins.voicemute = older::OlderPlugin::load(folder + "/jqvoicemute" + kSuffix, error);
    return plugins.voicemute != nullptr;
}

namespace {

// The mix of every voice of every channel: each block it makes is measured into the result,
// kept there when the options ask for it, and handed to the options' sink.
// Fades the mix out over the frames before a cut, so that a render cut while voices sound ends
// without a click: the gain falls linearly to 1/fade frames at the cut's last frame. A render that
// falls silent within those frames anyway loses no more than a faded end of its tail.
class CutFade {
public:
    CutFade(uint64_t cut, int32_t sampleRate)
        : cut_(cut),
          fade_(std::max<uint64_t>(1, static_cast<uint64_t>(kCutFadeSeconds * sampleRate + 0.5))) {}

    // The cut comes later (the effects ring on past the limit); before the fade has begun.
    void moveCut(uint64_t cut) { cut_ = cut; }
    uint64_t fadeFrames() const { return fade_; }

    // The block as the file gets it; frames_ counts the frames passed.
    std::span<const float> apply(std::span<const float> block) {
        const uint64_t first = frames_;
        const uint64_t frames = block.size() / 2;
        frames_ += frames;
        if (cut_ < fade_ || first + frames <= cut_ - fade_) {
            return block;
        }
        faded_.assign(block.begin(), block.end());
        for (uint64_t k = 0; k < frames; ++k) {
            const uint64_t frame = first + k;
            if (frame + fade_ >= cut_ && frame < cut_) {
                const auto gain = static_cast<float>(static_cast<double>(cut_ - frame) /
                                                     static_cast<double>(fade_));
                faded_[2 * k] *= gain;
                faded_[2 * k + 1] *= gain;
            }
        }
        return faded_;
    }

private:
    uint64_t cut_;
    uint64_t fade_;
    uint64_t frames_ = 0;
    std::vector<float> faded_;
};

// The song's master volume on the mix: from each message's frame on, its gain (1 until the
// first).
class MasterVolume {
public:
    MasterVolume(const std::vector<SongWideEvent>& songWide, int32_t sampleRate) {
        for (const SongWideEvent& e : songWide) {
            if (e.message.kind == midi::SongWideMessage::Kind::MasterVolume) {
                changes_.push_back({hostTime(e.seconds, sampleRate),
                                    static_cast<float>(masterVolumeGain(e.message.value))});
            }
        }
    }

    // The block as the next stage gets it; frames_ counts the frames passed.
    std::span<const float> apply(std::span<const float> block) {
        const uint64_t first = frames_;
        const uint64_t frames = block.size() / 2;
        frames_ += frames;
        if (gain_ == 1.0f && (next_ == changes_.size() || changes_[next_].frame >= frames_)) {
            return block;
        }
        scaled_.assign(block.begin(), block.end());
        for (uint64_t k = 0; k < frames; ++k) {
            for (; next_ < changes_.size() && changes_[next_].frame <= first + k; ++next_) {
                gain_ = changes_[next_].gain;
            }
            scaled_[2 * k] *= gain_;
            scaled_[2 * k + 1] *= gain_;
        }
        return scaled_;
    }

private:
    struct Change {
        uint64_t frame;
        float gain;
    };
    std::vector<Change> changes_;
    size_t next_ = 0;
    float gain_ = 1.0f;
    uint64_t frames_ = 0;
    std::vector<float> scaled_;
};

std::unique_ptr<patch::MixNode> makeMix(const RenderOptions& o, int32_t voices,
                                        MasterVolume& volume, CutFade& fade, RenderResult& result) {
    return std::make_unique<patch::MixNode>(
        voices, o.blockSize,
        [&o, &volume, &fade, &result](std::span<const float> mixed) {
            const std::span<const float> block = fade.apply(volume.apply(mixed));
            for (const float s : block) {
                const float magnitude = std::fabs(s);
                result.peak = std::max(result.peak, magnitude);
                result.overFullScale += magnitude > 1.0f ? 1 : 0;
            }
            if (o.keepSamples) {
                result.samples.insert(result.samples.end(), block.begin(), block.end());
            }
            if (o.sink) {
                o.sink(block);
            }
        },
        static_cast<float>(std::pow(10.0, o.gainDb / 20.0)),
        o.reverb || o.chorus
            ? std::make_unique<effects::SendEffects>(o.reverb, o.chorus, o.sampleRate, o.blockSize)
            : nullptr);
}

// A chain's voice bank: its voices play the zones the SoundFont gives each note (of the preset the
// channel plays at the note's time, as the loader's selections say), each note at the voice number
// the chain's polyphony control gave it.
VoiceBank& addVoiceBank(const ChainParts& c, int32_t channel, int32_t voices,
                        const std::vector<LoaderSelection>& selections, PolyphonyNode& poly) {
    const RenderOptions& o = c.o;
    VoiceBankOptions bankOptions;
    bankOptions.voices = voices;
    bankOptions.blockSize = o.blockSize;
    bankOptions.sampleRate = o.sampleRate;
    bankOptions.releaseSeconds = o.releaseSeconds;
    bankOptions.generalMidi = true;
    bankOptions.velocityToCutoff = o.velocityToCutoff;
    bankOptions.voiceNumbers = &poly.voiceNumbers();
    if (!c.zones.empty()) {
        const std::optional<double> release =
            o.releaseForced ? std::optional<double>(o.releaseSeconds) : std::nullopt;
        // The loader's selections say which preset the channel plays: the last one due by then.
        bankOptions.voicingFor =
            [&voicings = c.voicings, selections, release, presetAt = c.presetAt,
             channel](int32_t key, int32_t velocity, uint64_t t, std::vector<ZoneVoicing>& zones) {
                const auto due = std::upper_bound(
                    selections.begin(), selections.end(), t,
                    [](uint64_t time, const LoaderSelection& s) { return time < s.time; });
                const LoaderSelection* current =
                    due == selections.begin() ? &selections.front() : &*std::prev(due);
                // Live, the channel's messages so far say it (from the stack's first file).
                const PresetChoice preset =
                    presetAt ? presetAt(channel, t) : PresetChoice{current->bank, current->preset};
                const int32_t file = presetAt ? 0 : current->file;
                voicings[static_cast<size_t>(file)].zonesFor(preset.bank, preset.preset, key,
                                                             velocity, zones);
                for (ZoneVoicing& zone : zones) {
                    // The zone's preset among the voice's loader's files.
                    zone.playerZone += file * LoaderNode::kNumbersPerFile;
                }
                if (release) {
                    for (ZoneVoicing& zone : zones) {
                        // As the volume envelope reads it: timecents.
                        zone.generators[sf2::GEN_RELEASE_VOL_ENV] = 1200.0 * std::log2(*release);
                    }
                }
                return true;
            };
    }
    return c.patch.add(std::make_unique<VoiceBank>(bankOptions));
}

// Voice v of a chain: a player (of the chain's loader, or of a loader of its own that follows the
// voice's zone), a voice mute and a tone node, driven by the bank's voice v, into place m of the
// mix.
bool addVoice(const ChainParts& c, LoaderNode* chainLoader, VoiceBank& bank, ToneBank& tones,
              int32_t v, int32_t m, std::vector<const PlayerNode*>& players,
              std::vector<const LoaderNode*>& loaders, std::string& error) {
    const RenderOptions& o = c.o;
    patch::Patch& patch = c.patch;
    patch::MixNode& mix = c.mix;
    const newer::NewerPlugin* sampler = c.plugins.sampler.get();
    const older::OlderPlugin* voicemute = c.plugins.voicemute.get();
    const auto rate = static_cast<float>(o.sampleRate);
    const auto out = [v](VoiceBank::VoiceOutput which) { return VoiceBank::output(v, which); };
    LoaderNode* loader = chainLoader;
    patch::PatchNode* handles = loader;
    if (loader == nullptr && c.zoneHandles) {
        handles = &patch.add(std::make_unique<nodes::ZoneHandleNode>(c.zoneHandles));
        patch.connect(bank, out(VoiceBank::PIN_ZONE), *handles, nodes::ZoneHandleNode::PIN_ZONE);
    } else if (loader == nullptr) {
        loader = &patch.add(std::make_unique<LoaderNode>(*sampler, o.blockSize, rate, c.zones,
                                                         std::vector<LoaderSelection>{}));
        if (!loader->ok()) {
            error = loader->error();
            return false;
        }
        patch.connect(bank, out(VoiceBank::PIN_ZONE), *loader, LoaderNode::PIN_PRESET_NUMBER);
        loaders.push_back(loader);
        handles = loader;
    }
    auto& player =
        patch.add(std::make_unique<PlayerNode>(*sampler, o.blockSize, rate, o.interpolation));
    if (!player.ok()) {
        error = player.error();
        return false;
    }
    players.push_back(&player);
    auto muteNode =
        makeOlderModuleNode<VoiceMuteNode>(*voicemute, o.blockSize, rate, o.muteFadeMs, error);
    if (!muteNode) {
        return false;
    }
    auto& mute = patch.add(std::move(muteNode));
    patch.connect(*handles, sampler::loader::PIN_HANDLE, player, sampler::PIN_HANDLE);
    patch.connect(bank, out(VoiceBank::PIN_GATE), player, sampler::PIN_GATE);
    patch.connect(bank, out(VoiceBank::PIN_PITCH), player, sampler::PIN_PITCH);
    patch.connect(bank, out(VoiceBank::PIN_VELOCITY), player, sampler::PIN_VELOCITY);
    patch.connect(bank, out(VoiceBank::PIN_ACTIVE), player, PlayerNode::PIN_VOICE_ACTIVE);
    patch.connect(bank, out(VoiceBank::PIN_GATE), mute, voicemute::PIN_GATE);
    patch.connect(bank, out(VoiceBank::PIN_VOICE_ID), mute, voicemute::PIN_ID_IN);
    patch.connect(bank, out(VoiceBank::PIN_ACTIVE), mute, VoiceMuteNode::PIN_VOICE_ACTIVE);
    const auto tone = [v](ToneBank::VoiceInput which) { return ToneBank::input(v, which); };
    patch.connect(player, sampler::PIN_LEFT, tones, tone(ToneBank::PIN_LEFT));
    patch.connect(player, sampler::PIN_RIGHT, tones, tone(ToneBank::PIN_RIGHT));
    for (const auto& [from, to] :
         {std::pair{VoiceBank::PIN_CUTOFF, ToneBank::PIN_CUTOFF},
          std::pair{VoiceBank::PIN_RESONANCE, ToneBank::PIN_RESONANCE},
          std::pair{VoiceBank::PIN_LEFT_TO_LEFT, ToneBank::PIN_LEFT_TO_LEFT},
          std::pair{VoiceBank::PIN_RIGHT_TO_LEFT, ToneBank::PIN_RIGHT_TO_LEFT},
          std::pair{VoiceBank::PIN_LEFT_TO_RIGHT, ToneBank::PIN_LEFT_TO_RIGHT},
          std::pair{VoiceBank::PIN_RIGHT_TO_RIGHT, ToneBank::PIN_RIGHT_TO_RIGHT}}) {
        patch.connect(bank, out(from), tones, tone(to));
    }
    patch.connect(tones, ToneBank::output(v, ToneBank::OUT_LEFT), mix,
                  patch::MixNode::input(m, patch::MixNode::PIN_LEFT));
    patch.connect(tones, ToneBank::output(v, ToneBank::OUT_RIGHT), mix,
                  patch::MixNode::input(m, patch::MixNode::PIN_RIGHT));
    patch.connect(mute, voicemute::PIN_LEVEL_OUT, mix,
                  patch::MixNode::input(m, patch::MixNode::PIN_LEVEL));
    patch.connect(bank, out(VoiceBank::PIN_ENVELOPE), mix,
                  patch::MixNode::input(m, patch::MixNode::PIN_ENVELOPE));
    patch.connect(bank, out(VoiceBank::PIN_REVERB_SEND), mix,
                  patch::MixNode::input(m, patch::MixNode::PIN_REVERB_SEND));
    patch.connect(bank, out(VoiceBank::PIN_CHORUS_SEND), mix,
                  patch::MixNode::input(m, patch::MixNode::PIN_CHORUS_SEND));
    return true;
}

} // namespace

// A channel's chain: the polyphony control on the channel, a voice bank of `voices` voices and
// their players, whose loaders follow the channel's plan (one loader for the chain) or each
// voice's zone (a loader per voice); the chain's voices take the next places in the mix.
bool addChain(const ChainParts& c, const ChannelPlan& plan, int32_t voices, int32_t firstVoice,
              std::vector<Chain>& chains, std::string& error) {
    const RenderOptions& o = c.o;
    patch::Patch& patch = c.patch;
    const auto rate = static_cast<float>(o.sampleRate);
    std::vector<LoaderSelection> selections;
    for (const PresetChange& change : plan.presets) {
        selections.push_back({hostTime(change.seconds, o.sampleRate), change.preset.bank,
                              change.preset.preset, change.file});
    }
    LoaderNode* chainLoader = nullptr;
    if (c.zones.empty()) {
        std::vector<LoaderFile> files;
        for (const std::string& path : o.soundfonts) {
            files.push_back({common::pathToUtf16(path), nullptr});
        }
        chainLoader = &patch.add(std::make_unique<LoaderNode>(*c.plugins.sampler, o.blockSize, rate,
                                                              std::move(files), selections));
        if (!chainLoader->ok()) {
            error = chainLoader->error();
            return false;
        }
    }
    PolyphonySettings settings;
    settings.maxPolyphony = o.voices;
    settings.polyphonyActive = 1;
    settings.channel = plan.channel;
    auto polyNode = makeOlderModuleNode<PolyphonyNode>(*c.plugins.polyglide, o.blockSize, rate,
                                                       settings, error);
    if (!polyNode) {
        return false;
    }
    auto& poly = patch.add(std::move(polyNode));
    auto& bank = addVoiceBank(c, plan.channel, voices, selections, poly);
    patch.connect(c.song, patch::SongNode::PIN_MIDI_OUT, poly, polyglide::PIN_MIDI_IN);
    // The resets first: the song's reset acts before the channel's messages of its instant.
    if (c.resets != nullptr) {
        patch.connect(*c.resets, patch::SongNode::PIN_MIDI_OUT, bank, VoiceBank::PIN_MIDI_IN);
    }
    patch.connect(poly, polyglide::PIN_MIDI_NOTES, bank, VoiceBank::PIN_MIDI_IN);
    patch.connect(poly, polyglide::PIN_VOICE_ID, bank, VoiceBank::PIN_VOICE_ID_IN);
    std::vector<const PlayerNode*> players;
    std::vector<const LoaderNode*> loaders;
    if (chainLoader != nullptr) {
        loaders.push_back(chainLoader);
    }
    auto& tones = patch.add(std::make_unique<ToneBank>(voices, o.blockSize, o.sampleRate));
    for (int32_t v = 0; v < voices; ++v) {
        if (!addVoice(c, chainLoader, bank, tones, v, firstVoice + v, players, loaders, error)) {
            return false;
        }
    }
    chains.push_back(Chain{loaders, &poly, &bank, players});
    return true;
}

// Every voice idle, or its player's samples ended (a release longer than its sample has nothing
// left to sound).
bool allSilent(const std::vector<Chain>& chains) {
    for (const Chain& c : chains) {
        for (size_t v = 0; v < c.players.size(); ++v) {
            if (!c.bank->idle(static_cast<int32_t>(v)) && c.players[v]->sounding()) {
                return false;
            }
        }
    }
    return true;
}

int32_t sounding(const std::vector<Chain>& chains) {
    int32_t n = 0;
    for (const Chain& c : chains) {
        n += c.bank->sounding();
    }
    return n;
}

namespace {

// Runs the patch block by block for as long as the span says: past its minimum, until the song
// has ended, every voice has fallen silent and the effects' tails have died away, or the limit
// comes, never past its maximum. False when a loader could not load the SoundFont (known after
// the first block).
bool runUntilSilent(patch::Patch& patch, const patch::SongNode& song,
                    const std::vector<Chain>& chains, const patch::MixNode& mix, CutFade& fade,
                    const RenderOptions& o, const RenderSpan& span, RenderResult& result,
                    std::string& error) {
    const uint64_t minimum = std::min(span.minimum, span.maximum); // for the progress shown
    // Blocks as long as the options say, the last one cut at the limit or the maximum; when the
    // effects still ring as the limit's fade would begin, at their limit instead.
    uint64_t limit = span.limit;
    bool decided = span.effectsLimit == span.limit;
    const auto nextBlock = [&] {
        const auto block = static_cast<uint64_t>(o.blockSize);
        if (!decided && patch.now() + block + fade.fadeFrames() >= std::min(limit, span.maximum)) {
            decided = true;
            if (mix.effectsRunning()) {
                limit = span.effectsLimit;
                fade.moveCut(std::min(limit, span.maximum));
            }
        }
        return static_cast<int32_t>(
            std::min<uint64_t>(block, std::min(limit, span.maximum) - patch.now()));
    };
    patch.runBlock(nextBlock());
    result.maxVoices = sounding(chains);
    for (const Chain& c : chains) {
        if (c.loaders.empty() || c.loaders.front()->handle() < 0) {
            error = stackName(o.soundfonts) +
                    ": the sample loader could not load it as a SoundFont 2 file";
            return false;
        }
    }
    const auto progressEvery = static_cast<uint64_t>(o.sampleRate) / 4;
    uint64_t nextProgress = progressEvery;
    const auto goesOn = [&] {
        return patch.now() < limit && (patch.now() < span.minimum || !song.finished() ||
                                       !allSilent(chains) || mix.effectsRunning());
    };
    while (patch.now() < span.maximum && goesOn()) {
        patch.runBlock(nextBlock());
        result.maxVoices = std::max(result.maxVoices, sounding(chains));
        if (o.progress && patch.now() >= nextProgress) {
            o.progress(std::min(1.0, static_cast<double>(patch.now()) /
                                         static_cast<double>(std::max<uint64_t>(minimum, 1))));
            nextProgress += progressEvery;
        }
    }
    result.stoppedAtMaximum = patch.now() >= span.maximum && goesOn();
    result.stoppedAtTail = !result.stoppedAtMaximum && patch.now() >= limit && !allSilent(chains);
    return true;
}

// The figures of each channel and their sums.
void summarise(const RenderOptions& o, const std::vector<Chain>& chains, const patch::MixNode& mix,
               RenderResult& result) {
    result.frames = mix.frames();
    result.repaired = mix.repaired();
    for (size_t i = 0; i < chains.size(); ++i) {
        ChannelResult channel;
        channel.channel = o.channels[i].channel;
        channel.notes = chains[i].bank->notes();
        channel.stolen = chains[i].poly->stolen();
        result.notes += channel.notes;
        result.stolen += channel.stolen;
        result.channels.push_back(channel);
    }
}

} // namespace

// The zone SoundFonts of the presets the channels play, one per file of the stack, when the host
// can read every file's voicing (each the loaders' file under a name of its own); the counts of
// each channel's voices (zones per note x notes) beside them.
std::vector<LoaderFile> makeZones(const RenderOptions& o, std::vector<SoundfontVoicing>& voicings,
                                  std::vector<int32_t>& voicesOf, std::string& warning,
                                  std::vector<int32_t>* zonesPerFile) {
    const int32_t notes = hostVoicesFor(o.voices);
    voicesOf.assign(o.channels.size(), notes);
    voicings = readVoicings(o.soundfonts, voice::DefaultModulatorOptions{o.velocityToCutoff});
    std::vector<std::shared_ptr<ZoneSoundfont>> zones;
    for (size_t f = 0; f < voicings.size(); ++f) {
        zones.push_back(std::make_shared<ZoneSoundfont>());
        if (!zones.back()->open(o.soundfonts[f], voicings[f].sampleHeaders())) {
            voicings.clear();
            return {};
        }
    }
    if (voicings.empty()) {
        return {};
    }
    bool room = true;
    for (size_t i = 0; i < o.channels.size(); ++i) {
        int32_t most = 1;
        for (const PresetChange& change : o.channels[i].presets) {
            const auto f = static_cast<size_t>(change.file);
            room = voicings[f].prepareZones(change.preset.bank, change.preset.preset, *zones[f]) &&
                   room;
            most = std::max(most,
                            voicings[f].mostZonesPerNote(change.preset.bank, change.preset.preset));
        }
        // As many voices as the notes take when each plays its most zones, but no more than
        // fluidsynth's polyphony where that is more than the notes alone need.
        voicesOf[i] = std::max(notes, std::min(notes * most, kMostVoicesPerChannel));
    }
    if (!room) {
        warning = "the song's presets have more distinct zones than one SoundFont can list (" +
                  std::to_string(ZoneSoundfont::kMostZones) + "): some zones play silence";
    }
    std::vector<LoaderFile> files;
    for (size_t f = 0; f < zones.size(); ++f) {
        zones[f]->finish();
        if (zonesPerFile != nullptr) {
            zonesPerFile->push_back(zones[f]->zones());
        }
        // A name no file on disk is asked for by: the loaders' file services serve it.
        files.push_back({u"plughost zones of " + common::pathToUtf16(o.soundfonts[f]), zones[f]});
    }
    return files;
}

namespace {

// A loader for each file of a stack, holding the file's first preset for the whole render, so
// that the plug-in keeps every file loaded while the voices' loaders move between them.
bool addKeepers(const RenderOptions& o, const Plugins& plugins,
                const std::vector<LoaderFile>& files, patch::Patch& patch, std::string& error) {
    for (size_t f = 0; files.size() > 1 && f < files.size(); ++f) {
        auto& keeper = patch.add(std::make_unique<LoaderNode>(
            *plugins.sampler, o.blockSize, static_cast<float>(o.sampleRate), files,
            std::vector<LoaderSelection>{LoaderSelection{0, 0, 0, static_cast<int32_t>(f)}}));
        if (!keeper.ok()) {
            error = keeper.error();
            return false;
        }
    }
    return true;
}

} // namespace

std::string stackName(const std::vector<std::string>& paths) {
    std::string name;
    for (const std::string& p : paths) {
        name += (name.empty() ? "" : " + ") + p;
    }
    return name;
}

double masterVolumeGain(int32_t value) {
    const double fraction = std::clamp(value, 0, 16383) / 16383.0;
    return fraction * fraction;
}

bool render(const RenderOptions& o, RenderResult& result, std::string& error) {
    result = RenderResult{};
    Plugins plugins; // declared before the patch: they outlive its modules
    if (!loadPlugins(o, plugins, error)) {
        return false;
    }
    if (o.channels.empty() || o.soundfonts.empty()) {
        error = o.channels.empty() ? "no channel to render" : "no SoundFont to render with";
        return false;
    }
    auto songNode = std::make_unique<patch::SongNode>(timed(o.song, o.sampleRate));
    std::vector<SoundfontVoicing> voicings;
    std::vector<int32_t> voicesOf;
    const std::vector<LoaderFile> zones = makeZones(o, voicings, voicesOf, result.warning);
    int32_t voices = 0;
    for (const int32_t n : voicesOf) {
        voices += n;
    }
    const RenderSpan span = renderSpan(o, songNode->lastTime(), voicings);

    patch::Patch patch(o.blockSize);
    auto& song = patch.add(std::move(songNode));
    auto& resetNode =
        patch.add(std::make_unique<patch::SongNode>(resets(o.songWide, o.sampleRate)));
    MasterVolume volume(o.songWide, o.sampleRate);
    CutFade fade(std::min(span.limit, span.maximum), o.sampleRate);
    auto& mix = patch.add(makeMix(o, voices, volume, fade, result));
    if (!addKeepers(o, plugins, zones, patch, error)) {
        return false;
    }
    const ChainParts parts{o, plugins, voicings, zones, patch, song, &resetNode, mix};
    std::vector<Chain> chains;
    int32_t firstVoice = 0;
    for (size_t i = 0; i < o.channels.size(); ++i) {
        if (!addChain(parts, o.channels[i], voicesOf[i], firstVoice, chains, error)) {
            return false;
        }
        firstVoice += voicesOf[i];
    }
    if (!patch.prepare(error) ||
        !runUntilSilent(patch, song, chains, mix, fade, o, span, result, error)) {
        return false;
    }
    summarise(o, chains, mix, result);
    return true;
}

} // namespace plughost::render
