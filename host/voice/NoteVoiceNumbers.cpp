/*
 * Removes and returns the earliest-sent entry with a given host time, so entries of one time are
 * taken in the order they were added.
 */
#include "host/voice/NoteVoiceNumbers.h"

#include <algorithm>

namespace plughost::voice {

NoteVoiceNumbers::Note NoteVoiceNumbers::take(std::deque<Entry>& entries, uint64_t time) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [time](const Entry& e) { return e.time == time; });
    if (found == entries.end()) {
        return Note{};
    }
    const Note note = found->note;
    entries.erase(found);
    return note;
}

} // namespace plughost::voice
