// What the control that gives each note its voice number (the polyphony control's node) tells the
// voice bank beside the events it sends: each note-on's voice number and which note it is, and
// which note each voice-number report belongs to. The bank stands a voice's ID output at its
// note's number from the note-on, and sends a report to every sounding voice but the one whose
// note the report belongs to.
//
// The control adds an entry for each note-on and each report it sends, in the order it sends
// them; the bank takes them as it plays those events. An entry is found by its event's host time:
// of the entries of one time, the first not taken yet, since the events of one time reach the bank
// in the order they were sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace plughost::voice {

class NoteVoiceNumbers {
public:
    // A note-on: which note it is (1, 2, ...; 0 for one the control did not count) and the voice
    // number the control gave it.
    struct Note {
        uint32_t id = 0;
        double voiceNumber = 0.0;
    };

    // [the control] A note-on sent for host time `time`.
    void noteSent(uint64_t time, const Note& note) { notes_.push_back(Entry{time, note}); }
    // [the control] A voice-number report sent for host time `time`, belonging to the note
    // `about` (0: to none).
    void reportSent(uint64_t time, uint32_t about) {
        reports_.push_back(Entry{time, {about, 0.0}});
    }

    // [the bank] The note-on of host time `time`; a note 0 with number 0 when none was sent.
    Note takeNote(uint64_t time) { return take(notes_, time); }
    // [the bank] The note the report of host time `time` belongs to; 0 for none.
    uint32_t takeReport(uint64_t time) { return take(reports_, time).id; }

    size_t waiting() const { return notes_.size() + reports_.size(); }

private:
    struct Entry {
        uint64_t time = 0;
        Note note;
    };
    static Note take(std::deque<Entry>& entries, uint64_t time);

    std::deque<Entry> notes_;
    std::deque<Entry> reports_;
};

} // namespace plughost::voice
