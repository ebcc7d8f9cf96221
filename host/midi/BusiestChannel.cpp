/*
 * Note-ons are tallied per channel from packed messages, and the busiest channel is reported as
 * 1..16.
 */
#include "host/midi/BusiestChannel.h"

#include "host/midi/MidiMessage.h"

#include <algorithm>

namespace plughost::midi {

void BusiestChannel::count(uint32_t message) {
    const midi::MidiMessage m(message);
    if (m.isNoteOn()) {
        ++noteOns_[static_cast<size_t>(m.channel())];
    }
}

int32_t BusiestChannel::channel() const {
    const auto most = std::max_element(noteOns_.begin(), noteOns_.end());
    // max_element returns the first of equal counts, so the lowest channel wins. When all counts
    // are zero the result is 1.
    return *most == 0 ? 1 : static_cast<int32_t>(most - noteOns_.begin()) + 1;
}

} // namespace plughost::midi
