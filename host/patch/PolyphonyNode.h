// "Polyphony_Glide_NoteMod_JQ2010" of jqpolyglide in a patch. Its "MIDI In" takes the song; what
// it sends on "MIDI Notes" and "Voice ID (index)" goes out at the clocks it gave. Each note-on it
// sends carries, as its value, the voice number the module had given that note when it sent it,
// and shares a serial with the voice-number report that follows it.
#pragma once

#include "host/older/OlderModuleHost.h"
#include "host/patch/OlderModuleNode.h"
#include "host/patch/PolyphonyControl.h"

#include <memory>

namespace plughost::patch {

class PolyphonyNode : public OlderModuleNode {
public:
    static constexpr const char* kModuleId = kPolyphonyModuleId;
    static void presetInputs(older::OlderModuleHost& host, const PolyphonySettings& settings) {
        presetPolyphonyInputs(host, settings);
    }
    // The opened module (see makeOlderModuleNode).
    explicit PolyphonyNode(std::unique_ptr<older::OlderModuleHost> opened)
        : OlderModuleNode(std::move(opened)) {
        declareOutputs(kVoiceIdOut + 1);
    }

    void process(uint64_t blockStart, int32_t frames) override;
    void receive(int32_t input, const PatchEvent& event) override;

    // Notes the module cut off itself to give their voice to a new note.
    int64_t stolen() const { return stolen_; }

private:
    void collect(uint64_t blockStart);

    uint32_t serial_ = 0;
    int64_t stolen_ = 0;
};

} // namespace plughost::patch
