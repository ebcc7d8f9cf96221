// The render's patch in pieces, for every application that plays a song or live MIDI through the
// modules (plughost render, plughost play): the plug-ins, each channel's chain (polyphony control,
// voice bank, per voice a player, a voice mute and a tone node, into the mix) and when the voices
// have fallen silent. Render.cpp defines them; render() and host/play build their patches with
// them.
#pragma once

#include "host/newer/NewerPlugin.h"
#include "host/nodes/LoaderNode.h"
#include "host/nodes/PlayerNode.h"
#include "host/nodes/PolyphonyNode.h"
#include "host/older/OlderPlugin.h"
#include "host/patch/MixNode.h"
#include "host/patch/Patch.h"
#include "host/render/Render.h"
#include "host/render/SoundfontVoicing.h"
#include "host/render/ZoneSoundfont.h"
#include "host/voice/VoiceBank.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plughost::render {

// The plug-ins of a patch; they outlive every module made from them.
struct Plugins {
    std::unique_ptr<newer::NewerPlugin> sampler;
    std::unique_ptr<older::OlderPlugin> polyglide;
    std::unique_ptr<older::OlderPlugin> voicemute;
};

// zorsampler, jqpolyglide and jqvoicemute from the options' plug-in folder.
bool loadPlugins(const RenderOptions& o, Plugins& plugins, std::string& error);

// One channel's chain, as the patch holds it.
struct Chain {
    std::vector<const nodes::LoaderNode*> loaders; // the chain's one, or each voice's
    nodes::PolyphonyNode* poly;
    voice::VoiceBank* bank;
    std::vector<const nodes::PlayerNode*> players; // by voice
};

// What every chain is made from and added to.
struct ChainParts {
    const RenderOptions& o;
    const Plugins& plugins;
    // Each file's voicing and zone SoundFont, by the stack's order, when the host could read
    // them: each voice's loader then selects its zone's preset there. Empty: each chain's
    // players read the stack's files through one loader.
    std::vector<SoundfontVoicing>& voicings;
    std::vector<nodes::LoaderFile> zones;
    patch::Patch& patch;
    patch::PatchNode& song;   // the MIDI source: its output 0 carries the channel messages
    patch::PatchNode* resets; // the song's resets for every voice bank, or none
    patch::MixNode& mix;
    // Live channels: the preset a channel (1..16) plays at a host time, as its messages have
    // chosen it so far; empty: the channel's plan says.
    std::function<PresetChoice(int32_t channel, uint64_t time)> presetAt = {};
    // The handle of every zone preset, held by loaders that live as long as the patch: given, each
    // voice's player takes its zone's handle from here instead of from a loader of its own, so a
    // note-on never makes a loader select (and the plug-in's store look the file up) again.
    std::shared_ptr<const std::vector<int32_t>> zoneHandles = nullptr;
};

// A channel's chain: the polyphony control on the channel, a voice bank of `voices` voices and
// their players; the chain's voices take the places from firstVoice on in the mix.
bool addChain(const ChainParts& c, const ChannelPlan& plan, int32_t voices, int32_t firstVoice,
              std::vector<Chain>& chains, std::string& error);

// Every voice idle, or its player's samples ended.
bool allSilent(const std::vector<Chain>& chains);
// Voices sounding in the last block.
int32_t sounding(const std::vector<Chain>& chains);

// The zone SoundFonts of the presets the channels' plans play, one per file of the stack, when
// the host can read every file's voicing (each the loaders' file under a name of its own; empty
// otherwise); each channel's voices (zones per note x notes) in voicesOf; each file's count of
// zones in zonesPerFile when asked for.
std::vector<nodes::LoaderFile> makeZones(const RenderOptions& o,
                                         std::vector<SoundfontVoicing>& voicings,
                                         std::vector<int32_t>& voicesOf, std::string& warning,
                                         std::vector<int32_t>* zonesPerFile = nullptr);

} // namespace plughost::render
