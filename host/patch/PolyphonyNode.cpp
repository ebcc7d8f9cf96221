#include "host/patch/PolyphonyNode.h"

#include "host/patch/TimedQueue.h"

#include <algorithm>

namespace plughost::patch {

namespace {

bool isNoteOn(uint32_t m) {
    return (m & 0xF0) == 0x90 && ((m >> 16) & 0x7F) != 0;
}
bool isNoteOff(uint32_t m) {
    return (m & 0xF0) == 0x80 || ((m & 0xF0) == 0x90 && ((m >> 16) & 0x7F) == 0);
}

void sortByTime(std::vector<PatchEvent>& events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const PatchEvent& a, const PatchEvent& b) { return a.time < b.time; });
}

} // namespace

void PolyphonyNode::receive(int32_t input, const PatchEvent& event) {
    if (input == kMidiIn && event.kind == PatchEvent::Kind::Midi) {
        host_->queueMidi(kMidiIn, event.time, static_cast<int32_t>(event.message));
    }
}

void PolyphonyNode::process(uint64_t blockStart, int32_t frames) {
    clearOutputs();
    host_->processBlock(frames);
    collect(blockStart);
    host_->clearCalls(); // the record is read once per block; keeping it would only grow
}

// Reads this block's record: the messages on "MIDI Notes" and the reports of "Voice ID (index)".
void PolyphonyNode::collect(uint64_t blockStart) {
    const auto& calls = host_->calls();
    const auto base = static_cast<uint32_t>(blockStart);
    auto timeOf = [&](uint32_t clock) {
        return blockTime(blockStart, static_cast<int32_t>(clock - base));
    };
    std::vector<PatchEvent>& notes = events(kMidiNotes);
    std::vector<PatchEvent>& voiceIds = events(kVoiceIdOut);
    bool handlingNoteOn = false;    // the module is handling an incoming note-on
    size_t pairedReport = SIZE_MAX; // the voice-number report that belongs to the last note-on
    uint32_t pairedSerial = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        const older::OlderCall& c = calls[i];
        if (c.kind == older::OlderCall::Kind::Event) {
            handlingNoteOn =
                c.opcode == sdk2::EVENT_MIDI && isNoteOn(static_cast<uint32_t>(c.index));
            continue;
        }
        if (c.kind != older::OlderCall::Kind::HostCall) {
            handlingNoteOn = false;
            continue;
        }
        if (c.opcode == sdk2::HOST_SEND_MIDI && c.index == kMidiNotes) {
            const auto m = static_cast<uint32_t>(c.value);
            PatchEvent e;
            e.time = timeOf(c.pointerClock());
            e.kind = PatchEvent::Kind::Midi;
            e.message = m;
            if (isNoteOn(m)) {
                // The module reports the note's voice number right after sending the note.
                e.serial = ++serial_;
                e.value = host_->pinValue(kVoiceIdOut);
                for (size_t k = i + 1; k < calls.size(); ++k) {
                    const older::OlderCall& r = calls[k];
                    if (r.kind == older::OlderCall::Kind::HostCall &&
                        r.opcode == sdk2::HOST_SET_PIN_STATUS && r.index == kVoiceIdOut) {
                        e.value = r.pinValue.value_or(e.value);
                        pairedReport = k;
                        pairedSerial = e.serial;
                        break;
                    }
                }
            } else if (isNoteOff(m) && handlingNoteOn) {
                ++stolen_;
            }
            notes.push_back(e);
        } else if (c.opcode == sdk2::HOST_SET_PIN_STATUS && c.index == kVoiceIdOut) {
            PatchEvent e;
            e.time = timeOf(c.pointerClock());
            e.value = c.pinValue.value_or(0.0);
            e.serial = i == pairedReport ? pairedSerial : 0;
            voiceIds.push_back(e);
        }
    }
    sortByTime(notes);
    sortByTime(voiceIds);
}

} // namespace plughost::patch
