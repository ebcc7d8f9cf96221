#include "host/nodes/PolyphonyNode.h"

#include "host/midi/MidiMessage.h"
#include "host/patch/TimedQueue.h"

namespace plughost::nodes {

using patch::blockTime;
using patch::PatchEvent;

using midi::MidiMessage;

namespace {

// What the module sent on an output since the last block, in time order (events of one time in
// the order sent).
void sendInTimeOrder(PolyphonyNode::SentEvents& sent, std::vector<PatchEvent>& output) {
    const std::span<PatchEvent> inOrder = sent.takeAll();
    output.assign(inOrder.begin(), inOrder.end());
}

} // namespace

PolyphonyNode::PolyphonyNode(std::unique_ptr<older::OlderModuleHost> made,
                             const PolyphonySettings& settings)
    : OlderModuleNode(std::move(made)) {
    declareOutputs(polyglide::PIN_VOICE_ID + 1);
    presetPolyphonyInputs(*host_, settings);
    host_->setOutputSink(this);
}

void PolyphonyNode::receive(int32_t input, const PatchEvent& event) {
    if (input == polyglide::PIN_MIDI_IN && event.kind == PatchEvent::Kind::Midi) {
        arrive(polyglide::PIN_MIDI_IN, event);
    }
}

void PolyphonyNode::process(uint64_t blockStart, int32_t frames) {
    clearOutputs();
    catchUp(blockStart);
    blockStart_ = blockStart;
    host_->processBlock(frames);
    // A note-on whose report did not come, or came without a value: the output's value now.
    for (const size_t i : waiting_) {
        sentNotes_[i].note.voiceNumber = host_->pinValue(polyglide::PIN_VOICE_ID);
    }
    waiting_.clear();
    unreported_ = 0;
    for (const SentNote& n : sentNotes_) {
        voiceNumbers_.noteSent(n.time, n.note);
    }
    sentNotes_.clear();
    // Everything sent since the last block (before the first: in open too) goes out now.
    sendInTimeOrder(notes_, events(polyglide::PIN_MIDI_NOTES));
    sendInTimeOrder(voiceIds_, events(polyglide::PIN_VOICE_ID));
}

uint64_t PolyphonyNode::timeOf(uint32_t clock) const {
    return blockTime(blockStart_, static_cast<int32_t>(clock - static_cast<uint32_t>(blockStart_)));
}

void PolyphonyNode::midiSent(int32_t pin, uint32_t clock, int32_t message,
                             const sdk2::HostEvent* handling) {
    if (pin != polyglide::PIN_MIDI_NOTES) {
        return;
    }
    const MidiMessage m(static_cast<uint32_t>(message));
    PatchEvent e;
    e.time = timeOf(clock);
    e.kind = PatchEvent::Kind::Midi;
    e.message = m.packed();
    if (m.isNoteOn()) {
        // The module reports the note's voice number after sending the note.
        waiting_.push_back(sentNotes_.size());
        sentNotes_.push_back(SentNote{e.time, {++serial_, 0.0}});
        ++unreported_;
    } else if (m.isNoteOff() && handling != nullptr && handling->eventType == sdk2::EVENT_MIDI &&
               MidiMessage(static_cast<uint32_t>(handling->intValue1)).isNoteOn()) {
        ++stolen_; // cut off while the module took a new note in
    }
    notes_.insert(e);
}

void PolyphonyNode::pinStatusSent(int32_t pin, uint32_t clock, std::optional<double> value) {
    if (pin != polyglide::PIN_VOICE_ID) {
        return;
    }
    PatchEvent e;
    e.time = timeOf(clock);
    e.value = value.value_or(0.0);
    // The report belongs to the latest note-on before it; every note-on since the last report
    // takes its value.
    uint32_t about = 0;
    if (unreported_ > 0) {
        about = sentNotes_[waiting_.back()].note.id;
        if (value) {
            for (; unreported_ > 0; --unreported_) {
                sentNotes_[waiting_.back()].note.voiceNumber = *value;
                waiting_.pop_back();
            }
        }
        unreported_ = 0;
    }
    voiceNumbers_.reportSent(e.time, about);
    voiceIds_.insert(e);
}

} // namespace plughost::nodes
