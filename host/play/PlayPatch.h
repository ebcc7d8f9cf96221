// The patch of plughost play: the render's chains (render/RenderPatch.h) for every channel that
// may play (all 16, or the one asked for), fed by a live MIDI source instead of a song, so a
// keyboard and a song file play through the same path. A song given is fed into that source by
// its times, block by block.
//
// Everything is made in build(), before the audio thread starts: the plug-ins, the zone SoundFont
// with every preset of the file (any program may come), one loader per zone preset that holds it
// for the whole session (its handle is what each voice's player gets: ZoneHandleNode), each
// channel's preset table, the voices. After build, process() makes no allocation of its own.
//
// Threads: build() on the main thread before the audio thread runs; addMidi() and process() on
// the audio thread; sounding(), dropped() and finished() from any thread.
#pragma once

#include "host/patch/SongNode.h"
#include "host/play/LiveMidiNode.h"
#include "host/play/LivePresets.h"
#include "host/render/RenderPatch.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plughost::play {

struct PlayOptions {
    // The soundfont (absolute path), voices, interpolation, sampleRate, blockSize (the most
    // frames one cycle brings), release, mute fade, gain, velocity filter and plug-in folder.
    render::RenderOptions render;
    int32_t onlyChannel = 0; // 1..16, or 0 for every channel
    std::optional<render::PresetChoice> forced;
    std::vector<render::SongMessage> song; // played from the first block on; empty: live only
    size_t midiRoom = 512;                 // messages one block can carry
};

class PlayPatch {
public:
    PlayPatch();
    ~PlayPatch();
    PlayPatch(const PlayPatch&) = delete;
    PlayPatch& operator=(const PlayPatch&) = delete;

    // Builds the patch; warnings gets what the SoundFont lacks. False with one line in error.
    bool build(const PlayOptions& options, std::vector<std::string>& warnings, std::string& error);

    // [audio thread] A channel message at `frame` of the next process call (frames in order).
    // False when the cycle has no room left for it: it is dropped and counted.
    bool addMidi(int32_t frame, uint32_t message);
    // [audio thread] Runs `frames` samples into left and right.
    void process(int32_t frames, float* left, float* right);

    // The song has been played and every voice has fallen silent since (never without a song).
    bool finished() const { return finished_.load(std::memory_order_relaxed); }
    int32_t sounding() const { return sounding_.load(std::memory_order_relaxed); }
    int64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }
    // Zone presets held for the session (one loader each).
    size_t heldZones() const { return keepers_.size(); }
    int32_t voices() const { return voices_; }

private:
    struct Message {
        int32_t frame = 0;
        uint32_t message = 0;
    };
    void runBlock(int32_t first, int32_t frames);

    render::Plugins plugins_; // outlive every module
    std::vector<render::SoundfontVoicing> voicings_;
    std::vector<nodes::LoaderFile> zones_;
    std::vector<std::unique_ptr<nodes::LoaderNode>> keepers_;
    std::unique_ptr<LivePresets> presets_;
    std::unique_ptr<render::RenderOptions> options_;
    std::unique_ptr<patch::Patch> patch_;
    LiveMidiNode* live_ = nullptr;
    std::vector<render::Chain> chains_;
    std::vector<patch::TimedMessage> song_; // by time
    size_t nextSong_ = 0;
    uint64_t songEnd_ = 0; // host time after which the song's messages have passed the modules
    std::vector<Message> cycle_; // this cycle's live messages; capacity fixed
    size_t midiRoom_ = 0;
    int64_t cycleDropped_ = 0;
    float* left_ = nullptr; // where the mix of the running block goes
    float* right_ = nullptr;
    int32_t voices_ = 0;
    std::atomic<bool> finished_{false};
    std::atomic<int32_t> sounding_{0};
    std::atomic<int64_t> dropped_{0};
};

} // namespace plughost::play
