// The channel a song uses most: the one with the most note-ons (1..16), the lowest of equal ones,
// 1 when there are none. plughost extract writes it by default; the render's channel plan takes
// the note-on count of each channel from it.
//
//     BusiestChannel busiest;
//     for (const SmfEvent& e : song.events) busiest.count(e.message);
//     channel = busiest.channel();
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace plughost::midi {

class BusiestChannel {
public:
    // A packed channel message (status | data1 << 8 | data2 << 16).
    void count(uint32_t message);
    int32_t channel() const;
    // Note-ons counted on a channel, 1..16.
    int64_t noteOns(int32_t channel) const {
        return noteOns_.at(static_cast<std::size_t>(channel - 1));
    }

private:
    std::array<int64_t, 16> noteOns_{};
};

} // namespace plughost::midi
