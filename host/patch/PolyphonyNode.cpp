#include "host/patch/PolyphonyNode.h"

#include "host/midi/MidiMessage.h"
#include "host/patch/TimedQueue.h"

namespace plughost::patch {

namespace {

using midi::MidiMessage;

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
        host_->queueMidi(polyglide::PIN_MIDI_IN, event.time, static_cast<int32_t>(event.message));
    }
}

void PolyphonyNode::process(uint64_t blockStart, int32_t frames) {
    clearOutputs();
    blockStart_ = blockStart;
    host_->processBlock(frames);
    // A note-on whose report did not come, or came without a value: the output's value now.
    for (const size_t i : waiting_) {
        notes_[i].voiceNumber = host_->pinValue(polyglide::PIN_VOICE_ID);
    }
    waiting_.clear();
    unreported_ = 0;
    // Everything sent since the last block (before the first: in open too) goes out now.
    sendInTimeOrder(notes_, events(polyglide::PIN_MIDI_NOTES));
    sendInTimeOrder(voiceIds_, events(polyglide::PIN_VOICE_ID));
}

void PolyphonyNode::sendInTimeOrder(std::vector<PatchEvent>& sent,
                                    std::vector<PatchEvent>& output) {
    for (const PatchEvent& e : sent) {
        ordering_.insert(e);
    }
    const std::span<PatchEvent> inOrder = ordering_.takeAll();
    output.assign(inOrder.begin(), inOrder.end());
    sent.clear();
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
        e.serial = ++serial_;
        waiting_.push_back(notes_.size());
        ++unreported_;
    } else if (m.isNoteOff() && handling != nullptr && handling->eventType == sdk2::EVENT_MIDI &&
               MidiMessage(static_cast<uint32_t>(handling->intValue1)).isNoteOn()) {
        ++stolen_; // cut off while the module took a new note in
    }
    notes_.push_back(e);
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
    if (unreported_ > 0) {
        e.serial = notes_[waiting_.back()].serial;
        if (value) {
            for (; unreported_ > 0; --unreported_) {
                notes_[waiting_.back()].voiceNumber = *value;
                waiting_.pop_back();
            }
        }
        unreported_ = 0;
    }
    voiceIds_.push_back(e);
}

} // namespace plughost::patch
