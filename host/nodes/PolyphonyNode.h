// "Polyphony_Glide_NoteMod_JQ2010" of jqpolyglide in a patch; its inputs and outputs are the
// module's pins (polyglide/PolyglidePinIndex.h). Its "MIDI In" takes the song; what it sends on
// "MIDI Notes" and "Voice ID (index)" goes out at the clocks it gave, read from the module as it
// sends it (the node is its host's output sink). Beside them it tells the voice bank each
// note-on's voice number and which note each voice-number report belongs to
// (voice::NoteVoiceNumbers, voiceNumbers()), written as a block's events go out.
#pragma once

#include "host/common/TimeOrderedQueue.h"
#include "host/nodes/OlderModuleNode.h"
#include "host/nodes/PolyphonyControl.h"
#include "host/older/OlderModuleHost.h"
#include "host/voice/NoteVoiceNumbers.h"
#include "polyglide/PolyglidePinIndex.h"

#include <memory>
#include <optional>
#include <vector>

namespace plughost::nodes {

class PolyphonyNode : public OlderModuleNode, private older::OlderOutputSink {
public:
    static constexpr const char* kModuleId = kPolyphonyModuleId;
    // The made module, its inputs set from settings (see makeOlderModuleNode).
    PolyphonyNode(std::unique_ptr<older::OlderModuleHost> made, const PolyphonySettings& settings);

    // The module asleep with nothing queued: a block would only hold its outputs and move its
    // clock.
    bool resting() const override { return host_->asleep() && host_->resting(); }
    void makeRoom(int32_t events) override {
        OlderModuleNode::makeRoom(events);
        const auto room = static_cast<size_t>(std::max(events, 0));
        notes_.reserve(room);
        voiceIds_.reserve(room);
        sentNotes_.reserve(room);
        waiting_.reserve(room);
    }
    void process(uint64_t blockStart, int32_t frames) override;
    void receive(int32_t input, const patch::PatchEvent& event) override;

    // Notes the module cut off itself to give their voice to a new note.
    int64_t stolen() const { return stolen_; }
    // The voice numbers of the notes sent so far that the voice bank has not taken yet.
    voice::NoteVoiceNumbers& voiceNumbers() { return voiceNumbers_; }

    // What the module sends on an output, in time order, until the block's end.
    struct TimeOfEvent {
        uint64_t operator()(const patch::PatchEvent& e) const { return e.time; }
    };
    using SentEvents = common::TimeOrderedQueue<patch::PatchEvent, TimeOfEvent>;

private:
    void midiSent(int32_t pin, uint32_t clock, int32_t message,
                  const sdk2::HostEvent* handling) override;
    void pinStatusSent(int32_t pin, uint32_t clock, std::optional<double> value) override;
    uint64_t timeOf(uint32_t clock) const;

    uint64_t blockStart_ = 0;
    // What the module sent on "MIDI Notes" and "Voice ID (index)" since the last block.
    SentEvents notes_;
    SentEvents voiceIds_;
    // The note-ons sent since the last block, with their voice numbers as far as known.
    struct SentNote {
        uint64_t time = 0;
        voice::NoteVoiceNumbers::Note note;
    };
    std::vector<SentNote> sentNotes_;
    // The note-ons (indices into sentNotes_) that have no voice number yet; the last
    // `unreported_` of them were sent after the last voice-number report.
    std::vector<size_t> waiting_;
    size_t unreported_ = 0;
    uint32_t serial_ = 0;
    int64_t stolen_ = 0;
    voice::NoteVoiceNumbers voiceNumbers_;
};

} // namespace plughost::nodes
