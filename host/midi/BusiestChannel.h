// The channel a song uses most: the one with the most note-ons (1..16), the lowest of equal ones,
// 1 when there are none. plughost extract writes it by default.
//
//     BusiestChannel busiest;
//     for (const SmfEvent& e : song.events) busiest.count(e.message);
//     channel = busiest.channel();
#pragma once

#include <array>
#include <cstdint>

namespace plughost {

class BusiestChannel {
public:
    // A packed channel message (status | data1 << 8 | data2 << 16).
    void count(uint32_t message);
    int32_t channel() const;

private:
    std::array<int64_t, 16> noteOns_{};
};

} // namespace plughost
