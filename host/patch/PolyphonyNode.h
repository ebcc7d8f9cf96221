// "Polyphony_Glide_NoteMod_JQ2010" of jqpolyglide in a patch. Its "MIDI In" takes the song; what
// it sends on "MIDI Notes" and "Voice ID (index)" goes out at the clocks it gave. Each note-on it
// sends carries, as its value, the voice number the module had given that note when it sent it,
// and shares a serial with the voice-number report that follows it.
#pragma once

#include "host/older/OlderModuleHost.h"
#include "host/older/OlderPlugin.h"
#include "host/patch/Patch.h"
#include "host/patch/PolyphonyControl.h"

#include <memory>
#include <string>
#include <vector>

namespace plughost::patch {

class PolyphonyNode : public PatchNode {
public:
    // Null with one line in error when the plug-in offers no such module or refuses to make one.
    static std::unique_ptr<PolyphonyNode> create(const older::OlderPlugin& plugin,
                                                 int32_t blockSize, float sampleRate,
                                                 const PolyphonySettings& settings,
                                                 std::string& error);

    void process(uint64_t blockStart, int32_t frames) override;
    void receive(int32_t input, const PatchEvent& event) override;

    // Notes the module cut off itself to give their voice to a new note.
    int64_t stolen() const { return stolen_; }
    older::OlderModuleHost& host() { return *host_; }

private:
    explicit PolyphonyNode(std::unique_ptr<older::OlderModuleHost> host) : host_(std::move(host)) {
        declareOutputs(kVoiceIdOut + 1);
    }
    void collect(uint64_t blockStart);

    std::unique_ptr<older::OlderModuleHost> host_;
    uint32_t serial_ = 0;
    int64_t stolen_ = 0;
};

} // namespace plughost::patch
