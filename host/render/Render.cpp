#include "host/render/Render.h"

#include "host/common/Utf16.h"
#include "host/newer/NewerPlugin.h"
#include "host/nodes/LoaderNode.h"
#include "host/nodes/OlderModuleNode.h"
#include "host/nodes/PlayerNode.h"
#include "host/nodes/PolyphonyNode.h"
#include "host/nodes/VoiceMuteNode.h"
#include "host/older/OlderPlugin.h"
#include "host/patch/MixNode.h"
#include "host/patch/Patch.h"
#include "host/patch/SongNode.h"
#include "host/render/SoundfontVoicing.h"
#include "host/voice/VoiceBank.h"
#include "host/voice/VoiceToneNode.h"
#include "polyglide/PolyglidePinIndex.h"
#include "sampler/SoundfontOscillator2PinIndex.h"
#include "voicemute/VoiceMutePinIndex.h"

#include <algorithm>
#include <cmath>

// The plug-in nodes (host/nodes) and the voice (host/voice) that the render's patch is made of.
namespace plughost::patch {
using nodes::LoaderNode;
using nodes::LoaderSelection;
using nodes::makeOlderModuleNode;
using nodes::PlayerNode;
using nodes::PolyphonyNode;
using nodes::PolyphonySettings;
using nodes::VoiceMuteNode;
using voice::NoteVoicing;
using voice::VoiceBank;
using voice::VoiceBankOptions;
using voice::VoiceToneNode;
} // namespace plughost::patch

namespace plughost::patch {

namespace {

#if defined(_WIN32)
constexpr const char* kSuffix = ".dll";
#else
constexpr const char* kSuffix = ".so";
#endif

// The host time (in samples) of a time in seconds; times before the start count as 0.
uint64_t hostTime(double seconds, int32_t rate) {
    return static_cast<uint64_t>(std::llround(std::max(0.0, seconds) * rate));
}

std::vector<TimedMessage> timed(const std::vector<SongMessage>& song, int32_t rate) {
    std::vector<TimedMessage> out;
    out.reserve(song.size());
    for (const SongMessage& m : song) {
        out.push_back(TimedMessage{hostTime(m.seconds, rate), m.message});
    }
    return out;
}

// How long a render runs: at least `minimum` frames (the song to its end, and past its last
// message for the module's delayed note-offs); then on until every voice has fallen silent, at
// most until `limit`, the tail after the last message; never past `maximum`.
struct RenderSpan {
    uint64_t minimum = 0;
    uint64_t limit = 0;
    uint64_t maximum = UINT64_MAX;
};

RenderSpan renderSpan(const RenderOptions& o, uint64_t last, bool soundfontVoicing) {
    RenderSpan span;
    const uint64_t songEnd = std::max(last, hostTime(o.songEndSeconds, o.sampleRate));
    span.minimum = std::max(last + 256, songEnd);
    // The SoundFont's own release times can be long: the render waits up to a minute for them.
    const double tailSeconds = std::max(o.releaseSeconds, soundfontVoicing ? 60.0 : 0.0) + 2.0;
    const auto tail = static_cast<uint64_t>(tailSeconds * o.sampleRate);
    span.limit = std::max(span.minimum, last + tail);
    if (o.maxSeconds > 0.0) {
        span.maximum = std::max<uint64_t>(1, hostTime(o.maxSeconds, o.sampleRate));
    }
    return span;
}

} // namespace

uint64_t renderFramesAtMost(const RenderOptions& o) {
    uint64_t last = 0;
    for (const SongMessage& m : o.song) {
        last = std::max(last, hostTime(m.seconds, o.sampleRate));
    }
    const RenderSpan span = renderSpan(o, last, true);
    const auto block = static_cast<uint64_t>(std::max(o.blockSize, 1));
    return std::min(span.limit + block, span.maximum);
}

bool render(const RenderOptions& o, RenderResult& result, std::string& error) {
    result = RenderResult{};
    const std::string folder = o.pluginFolder.empty() ? "." : o.pluginFolder;
    // The plug-ins outlive every module made from them: they are declared before the patch.
    const auto sampler = NewerPlugin::load(folder + "/zorsampler" + kSuffix, error);
    if (!sampler) {
        return false;
    }
    const auto polyglide = older::OlderPlugin::load(folder + "/jqpolyglide" + kSuffix, error);
    if (!polyglide) {
        return false;
    }
    const auto voicemute = older::OlderPlugin::load(folder + "/jqvoicemute" + kSuffix, error);
    if (!voicemute) {
        return false;
    }

    if (o.channels.empty()) {
        error = "no channel to render";
        return false;
    }
    const auto rate = static_cast<float>(o.sampleRate);
    const int32_t voicesPerChannel = hostVoicesFor(o.voices);
    const int32_t voices = voicesPerChannel * static_cast<int32_t>(o.channels.size());
    auto songNode = std::make_unique<SongNode>(timed(o.song, o.sampleRate));
    SoundfontVoicing voicing;
    const bool soundfontVoicing = voicing.read(o.soundfont);
    const RenderSpan span = renderSpan(o, songNode->lastTime(), soundfontVoicing);
    const uint64_t minimum = std::min(span.minimum, span.maximum); // for the progress shown

    Patch patch(o.blockSize);
    auto& song = patch.add(std::move(songNode));
    auto& mix = patch.add(std::make_unique<MixNode>(
        voices, o.blockSize,
        [&o, &result](std::span<const float> block) {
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
        static_cast<float>(std::pow(10.0, o.gainDb / 20.0))));

    // One chain per channel; its voices take the next places in the mix.
    struct Chain {
        LoaderNode* loader;
        PolyphonyNode* poly;
        VoiceBank* bank;
        std::vector<const PlayerNode*> players; // by voice
    };
    std::vector<Chain> chains;
    std::vector<const PlayerNode*> players;
    for (const ChannelPlan& plan : o.channels) {
        players.clear();
        std::vector<LoaderSelection> selections;
        for (const PresetChange& change : plan.presets) {
            selections.push_back(
                {hostTime(change.seconds, o.sampleRate), change.preset.bank, change.preset.preset});
        }
        auto& loader = patch.add(std::make_unique<LoaderNode>(
            *sampler, o.blockSize, rate, pathToUtf16(o.soundfont), selections));
        if (!loader.ok()) {
            error = loader.error();
            return false;
        }
        PolyphonySettings settings;
        settings.maxPolyphony = o.voices;
        settings.polyphonyActive = 1;
        settings.channel = plan.channel;
        auto polyNode =
            makeOlderModuleNode<PolyphonyNode>(*polyglide, o.blockSize, rate, settings, error);
        if (!polyNode) {
            return false;
        }
        auto& poly = patch.add(std::move(polyNode));
        VoiceBankOptions bankOptions;
        bankOptions.voices = voicesPerChannel;
        bankOptions.blockSize = o.blockSize;
        bankOptions.sampleRate = o.sampleRate;
        bankOptions.releaseSeconds = o.releaseSeconds;
        bankOptions.generalMidi = true;
        bankOptions.voiceNumbers = &poly.voiceNumbers();
        if (soundfontVoicing) {
            // The voicing of the preset the channel plays at the note's time.
            const std::optional<double> release =
                o.releaseForced ? std::optional<double>(o.releaseSeconds) : std::nullopt;
            // The loader's selections say which preset that is: the last one due by then.
            bankOptions.voicingFor = [&voicing, selections, release](int32_t key, int32_t velocity,
                                                                     uint64_t t) {
                const LoaderSelection* current = &selections.front();
                for (const LoaderSelection& s : selections) {
                    if (s.time > t) {
                        break;
                    }
                    current = &s;
                }
                std::optional<NoteVoicing> v =
                    voicing.voicingFor(current->bank, current->preset, key, velocity);
                if (v && release) {
                    v->volume.release = *release;
                }
                return v;
            };
        }
        auto& bank = patch.add(std::make_unique<VoiceBank>(bankOptions));
        patch.connect(song, SongNode::PIN_MIDI_OUT, poly, polyglide::PIN_MIDI_IN);
        patch.connect(poly, polyglide::PIN_MIDI_NOTES, bank, VoiceBank::PIN_MIDI_IN);
        patch.connect(poly, polyglide::PIN_VOICE_ID, bank, VoiceBank::PIN_VOICE_ID_IN);
        const int32_t firstVoice = voicesPerChannel * static_cast<int32_t>(chains.size());
        for (int32_t v = 0; v < voicesPerChannel; ++v) {
            auto& player = patch.add(
                std::make_unique<PlayerNode>(*sampler, o.blockSize, rate, o.interpolation));
            if (!player.ok()) {
                error = player.error();
                return false;
            }
            players.push_back(&player);
            auto muteNode = makeOlderModuleNode<VoiceMuteNode>(*voicemute, o.blockSize, rate,
                                                               o.muteFadeMs, error);
            if (!muteNode) {
                return false;
            }
            auto& mute = patch.add(std::move(muteNode));
            auto& tone = patch.add(std::make_unique<VoiceToneNode>(o.blockSize, o.sampleRate));
            patch.connect(loader, sampler::loader::PIN_HANDLE, player, sampler::PIN_HANDLE);
            const auto out = [v](VoiceBank::VoiceOutput which) {
                return VoiceBank::output(v, which);
            };
            const int32_t m = firstVoice + v; // the voice's place in the mix
            patch.connect(bank, out(VoiceBank::PIN_GATE), player, sampler::PIN_GATE);
            patch.connect(bank, out(VoiceBank::PIN_PITCH), player, sampler::PIN_PITCH);
            patch.connect(bank, out(VoiceBank::PIN_VELOCITY), player, sampler::PIN_VELOCITY);
            patch.connect(bank, out(VoiceBank::PIN_ACTIVE), player, PlayerNode::PIN_VOICE_ACTIVE);
            patch.connect(bank, out(VoiceBank::PIN_GATE), mute, voicemute::PIN_GATE);
            patch.connect(bank, out(VoiceBank::PIN_VOICE_ID), mute, voicemute::PIN_ID_IN);
            patch.connect(bank, out(VoiceBank::PIN_ACTIVE), mute, VoiceMuteNode::PIN_VOICE_ACTIVE);
            patch.connect(player, sampler::PIN_LEFT, tone, VoiceToneNode::PIN_LEFT);
            patch.connect(player, sampler::PIN_RIGHT, tone, VoiceToneNode::PIN_RIGHT);
            patch.connect(bank, out(VoiceBank::PIN_CUTOFF), tone, VoiceToneNode::PIN_CUTOFF);
            patch.connect(bank, out(VoiceBank::PIN_RESONANCE), tone, VoiceToneNode::PIN_RESONANCE);
            patch.connect(bank, out(VoiceBank::PIN_PAN_LEFT), tone, VoiceToneNode::PIN_PAN_LEFT);
            patch.connect(bank, out(VoiceBank::PIN_PAN_RIGHT), tone, VoiceToneNode::PIN_PAN_RIGHT);
            patch.connect(tone, VoiceToneNode::PIN_LEFT, mix, MixNode::input(m, MixNode::PIN_LEFT));
            patch.connect(tone, VoiceToneNode::PIN_RIGHT, mix,
                          MixNode::input(m, MixNode::PIN_RIGHT));
            patch.connect(mute, voicemute::PIN_LEVEL_OUT, mix,
                          MixNode::input(m, MixNode::PIN_LEVEL));
            patch.connect(bank, out(VoiceBank::PIN_ENVELOPE), mix,
                          MixNode::input(m, MixNode::PIN_ENVELOPE));
        }
        chains.push_back(Chain{&loader, &poly, &bank, players});
    }
    if (!patch.prepare(error)) {
        return false;
    }

    // Every voice idle, or its player's samples ended (a release longer than its sample has
    // nothing left to sound).
    const auto allSilent = [&chains] {
        for (const Chain& c : chains) {
            for (size_t v = 0; v < c.players.size(); ++v) {
                if (!c.bank->idle(static_cast<int32_t>(v)) && c.players[v]->sounding()) {
                    return false;
                }
            }
        }
        return true;
    };
    const auto sounding = [&chains] {
        int32_t n = 0;
        for (const Chain& c : chains) {
            n += c.bank->sounding();
        }
        return n;
    };
    // Blocks as long as the options say, the last one cut at the maximum.
    const auto nextBlock = [&patch, &o, &span] {
        return static_cast<int32_t>(
            std::min<uint64_t>(static_cast<uint64_t>(o.blockSize), span.maximum - patch.now()));
    };
    patch.runBlock(nextBlock());
    result.maxVoices = sounding();
    for (const Chain& c : chains) {
        if (c.loader->handle() < 0) {
            error = o.soundfont + ": the sample loader could not load it as a SoundFont 2 file";
            return false;
        }
    }
    const auto progressEvery = static_cast<uint64_t>(o.sampleRate) / 4;
    uint64_t nextProgress = progressEvery;
    const auto goesOn = [&] {
        return patch.now() < span.limit &&
               (patch.now() < span.minimum || !song.finished() || !allSilent());
    };
    while (patch.now() < span.maximum && goesOn()) {
        patch.runBlock(nextBlock());
        result.maxVoices = std::max(result.maxVoices, sounding());
        if (o.progress && patch.now() >= nextProgress) {
            o.progress(std::min(1.0, static_cast<double>(patch.now()) /
                                         static_cast<double>(std::max<uint64_t>(minimum, 1))));
            nextProgress += progressEvery;
        }
    }
    result.frames = mix.frames();
    result.stoppedAtMaximum = patch.now() >= span.maximum && goesOn();
    for (size_t i = 0; i < chains.size(); ++i) {
        ChannelResult channel;
        channel.channel = o.channels[i].channel;
        channel.notes = chains[i].bank->notes();
        channel.stolen = chains[i].poly->stolen();
        result.notes += channel.notes;
        result.stolen += channel.stolen;
        result.channels.push_back(channel);
    }
    return true;
}

} // namespace plughost::patch
