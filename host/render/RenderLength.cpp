#include "host/render/RenderLength.h"

#include "host/midi/MidiMessage.h"
#include "host/voice/VoiceBank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace plughost::render {

// The host time (in samples) of a time in seconds; times before the start count as 0.
uint64_t hostTime(double seconds, int32_t rate) {
    return static_cast<uint64_t>(std::llround(std::max(0.0, seconds) * rate));
}

namespace {

// How much later than a message the polyphony control may deliver what it makes of it.
constexpr uint64_t kModuleDelay = 256;

// True when the song lets go of every note it starts by its last message, with no pedal left down
// on any channel: then every voice is in its release once the song has ended. Counted by channel
// and key, without regard to the messages that release in other ways (all notes off, reset): a
// song that relies on them counts as holding notes.
bool releasesEveryNote(const std::vector<SongMessage>& song) {
    std::vector<int64_t> held(16 * 128, 0);
    std::array<bool, 16> pedal{};
    for (const SongMessage& s : song) {
        const midi::MidiMessage m(s.message);
        const auto at = static_cast<size_t>(m.channel() * 128 + m.key());
        if (m.isNoteOn()) {
            ++held[at];
        } else if (m.isNoteOff()) {
            held[at] = std::max<int64_t>(0, held[at] - 1);
        } else if (m.type() == midi::MessageType::Controller &&
                   (m.controller() == 64 || m.controller() == 66 || m.controller() == 69)) {
            // Hold, sostenuto, hold 2: any of them down keeps the channel's notes.
            pedal[static_cast<size_t>(m.channel())] = m.value() >= 64;
        }
    }
    return std::all_of(held.begin(), held.end(), [](int64_t n) { return n == 0; }) &&
           std::none_of(pedal.begin(), pedal.end(), [](bool down) { return down; });
}

// The frames after the song's last message by which every voice has fallen silent, when the song
// lets go of every note: the longest release any note of the channels' presets can have, after
// the module's delay and the minimum note length, and before the fade of a cut, with a block on
// either side. None when a note may still be held (the tail decides then).
std::optional<uint64_t> silentWithin(const RenderOptions& o,
                                     const std::vector<SoundfontVoicing>& voicings) {
    if (!releasesEveryNote(o.song)) {
        return std::nullopt;
    }
    double release = o.releaseSeconds; // notes no zone describes, and every note when forced
    if (!o.releaseForced) {
        for (const ChannelPlan& plan : o.channels) {
            for (const PresetChange& change : plan.presets) {
                const auto file = static_cast<size_t>(change.file);
                if (file < voicings.size()) {
                    release = std::max(release,
                                       voicings[file]
                                           .longestRelease(change.preset.bank, change.preset.preset)
                                           .value_or(0.0));
                }
            }
        }
    }
    const double seconds = release + voice::VoiceBankOptions{}.minimumNoteSeconds + kCutFadeSeconds;
    const auto block = static_cast<uint64_t>(std::max(o.blockSize, 1));
    return static_cast<uint64_t>(std::ceil(seconds * o.sampleRate)) + kModuleDelay + 2 * block;
}

// The frames within which the send effects fall silent after their last input.
uint64_t effectsTail(const RenderOptions& o) {
    size_t frames = 0;
    if (o.reverb) {
        frames = std::max(frames, effects::Reverb(*o.reverb, o.sampleRate).tailFrames());
    }
    if (o.chorus) {
        frames = std::max(frames, effects::Chorus(*o.chorus, o.sampleRate).tailFrames());
    }
    return frames;
}

} // namespace

RenderSpan renderSpan(const RenderOptions& o, uint64_t last,
                      const std::vector<SoundfontVoicing>& voicings) {
    RenderSpan span;
    const uint64_t songEnd = std::max(last, hostTime(o.songEndSeconds, o.sampleRate));
    span.minimum = std::max(last + kModuleDelay, songEnd);
    // The SoundFont's own release times can be long, and a note may never be let go: the render
    // waits tailSeconds for them (a minute and two seconds unless told otherwise).
    const double tailSeconds =
        std::max(o.releaseSeconds + 2.0, !voicings.empty() ? o.tailSeconds : 0.0);
    auto tail = static_cast<uint64_t>(tailSeconds * o.sampleRate);
    if (!voicings.empty()) {
        tail = std::min(tail, silentWithin(o, voicings).value_or(tail));
    }
    span.limit = std::max(span.minimum, last + tail);
    span.effectsLimit = span.limit + effectsTail(o);
    if (o.maxSeconds > 0.0) {
        span.maximum = std::max<uint64_t>(1, hostTime(o.maxSeconds, o.sampleRate));
    }
    return span;
}

uint64_t renderFramesAtMost(const RenderOptions& o) {
    uint64_t last = 0;
    for (const SongMessage& m : o.song) {
        last = std::max(last, hostTime(m.seconds, o.sampleRate));
    }
    // The span render() takes: the same SoundFont read the same way gives the same figure, and a
    // SoundFont the host cannot read leaves the whole tail.
    const RenderSpan span = renderSpan(o, last, readVoicings(o.soundfonts));
    // render() stops at the limit (the effects' limit while they ring), and at the maximum, to
    // the frame.
    return std::min(span.effectsLimit, span.maximum);
}

} // namespace plughost::render
