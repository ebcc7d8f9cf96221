// Renders a song through the modules, as a patch in the host runs them, one chain per channel:
//
//   song ─▶ "Polyphony_Glide_NoteMod_JQ2010" on the channel ─▶ MIDI-to-voltage voices (N + 8)
//           ─▶ per voice: "QO Sample Player" (handle from the channel's "QO Sample Loader",
//           whose bank and preset follow the channel's plan) and "Mute_Voice_Control_ID_JQ2008"
//   every voice of every channel ─▶ mix (player × mute level × envelope, summed, master gain),
//           and times each voice's sends into the reverb and chorus buses, whose returns join
//           the sum before the master gain
//
// Every module is created through its plug-in's exports. The result is the mix as interleaved
// stereo float samples, handed to a sink block by block.
#pragma once

#include "host/effects/Chorus.h"
#include "host/effects/Reverb.h"
#include "host/midi/SystemExclusive.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plughost::render {

struct SongMessage {
    double seconds = 0.0;
    uint32_t message = 0; // packed channel message
};

// A message for the whole synthesizer (a reset, a rhythm part, the master volume): the song's
// system exclusive messages that the host acts on.
struct SongWideEvent {
    double seconds = 0.0;
    midi::SongWideMessage message;
};

struct PresetChoice {
    int32_t bank = 0;
    int32_t preset = 0;
    bool operator==(const PresetChoice&) const = default;
};

// From this time on, the channel plays this preset (the loader's pins change then; each player
// takes the new preset at its next note).
struct PresetChange {
    double seconds = 0.0;
    PresetChoice preset;
    int32_t file = 0; // the file of the stack that has it (RenderOptions::soundfonts)
};

// One channel the render plays, through a chain of its own.
struct ChannelPlan {
    int32_t channel = 1;               // 1..16
    std::vector<PresetChange> presets; // by time, the first at 0
    int64_t notes = 0;                 // note-ons of the channel in the song
};

struct RenderOptions {
    // Absolute paths: a stack of SoundFonts, a preset taken from the first file that has it (the
    // plans say which: PresetChange::file).
    std::vector<std::string> soundfonts;
    std::vector<ChannelPlan> channels;
    std::vector<SongMessage> song;
    // In time order. The resets reach every channel's voice bank (its controllers, wheel range
    // and tuning; the channel plans hold what they do to the presets), the master volume is a
    // gain on the mix from its time on.
    std::vector<SongWideEvent> songWide;
    // Where the song ends (its longest track's End of Track); the render runs at least that long.
    // 0: at its last message.
    double songEndSeconds = 0.0;
    int32_t voices = 8;        // Max Polyphony of each channel (what its module takes)
    int32_t interpolation = 1; // the player's pin: 0, 4, 8; anything else linear
    int32_t sampleRate = 44100;
    int32_t blockSize = 64;
    double releaseSeconds = 0.2; // the host envelope's release, for notes no zone describes
    bool releaseForced = false;  // releaseSeconds replaces the SoundFont's release times too
    double muteFadeMs = 5.0;     // the voice mute's fade when a voice is taken over
    double gainDb = 0.0;         // master gain on the mix
    // Applies the velocity-to-cutoff modulator of the SoundFont 2.04 defaults (fluidsynth leaves
    // it out).
    bool velocityToCutoff = false;
    // The send effects: each voice's reverb and chorus sends feed them; none, no bus.
    std::optional<effects::ReverbSettings> reverb;
    std::optional<effects::ChorusSettings> chorus;
    double maxSeconds = 0.0; // the render stops there, sounding or not; 0: no limit
    // The longest the render goes on after the song's last message for the voices to fall silent
    // (with the SoundFont's voicing; never less than releaseSeconds + 2 s); a note still sounding
    // then is cut, faded out over the last kCutFadeSeconds.
    double tailSeconds = 62.0;
    std::string pluginFolder; // where zorsampler, jqpolyglide and jqvoicemute are
    // Called now and then with the fraction done (0..1).
    std::function<void(double)> progress;
    // Called with every block of the mix (interleaved left, right); may be empty.
    std::function<void(std::span<const float>)> sink;
    // Keep every sample of the mix in the result too.
    bool keepSamples = false;
};

struct ChannelResult {
    int32_t channel = 1;
    int64_t notes = 0;  // note-ons its voices played
    int64_t stolen = 0; // notes its polyphony control cut off for a new one
};

struct RenderResult {
    std::vector<float> samples; // interleaved left, right, when asked for
    int64_t frames = 0;
    float peak = 0.0f;         // largest magnitude of any sample
    int64_t overFullScale = 0; // samples (left and right counted apart) whose magnitude passes 1
    // Samples (left and right counted apart) from which the mix left out something not finite;
    // no output ever holds NaN or infinity.
    int64_t repaired = 0;
    int64_t notes = 0;                   // note-ons the voices played
    int32_t maxVoices = 0;               // most voices sounding at once
    int64_t stolen = 0;                  // notes the polyphony controls cut off for a new one
    std::vector<ChannelResult> channels; // in the order of the plans
    bool stoppedAtMaximum = false;       // maxSeconds cut the render short
    bool stoppedAtTail = false;          // tailSeconds cut a note that still sounded
    std::string warning;                 // something the render could not do in full; or empty
};

// A render cut while voices sound (at maxSeconds, or tailSeconds after the song's last message)
// fades the mix out over its last frames of this length, so that it ends without a click.
constexpr double kCutFadeSeconds = 0.02;

// False with one line in error when a plug-in cannot be loaded or a module made, or when the
// loader publishes no SoundFont (the file is missing or not a SoundFont).
bool render(const RenderOptions& options, RenderResult& result, std::string& error);

// The most frames render() can give for these options, the same figure at which render() stops:
// the song, then the longest release of the channels' presets when the song lets go of every note
// (the whole tail when a note may still be held); at most maxSeconds. Sizes an output before the
// render starts.
uint64_t renderFramesAtMost(const RenderOptions& options);

// How the render names a stack of SoundFonts in its messages: the paths joined by " + " (one file:
// its path).
std::string stackName(const std::vector<std::string>& paths);

// The gain of the master volume (0..16383, 16383 full): concave, (v / 16383)^2, the law of the
// channel's volume (docs/general-midi.md, "Song-wide messages").
double masterVolumeGain(int32_t value);

// Host voices for a polyphony of n: the module's about text advises eight more than it allows.
constexpr int32_t hostVoicesFor(int32_t n) {
    return n + 8;
}
// A channel whose notes play several zones each gets a voice per zone of its notes, up to this
// many (fluidsynth's polyphony) where the notes alone need fewer.
constexpr int32_t kMostVoicesPerChannel = 256;

} // namespace plughost::render
