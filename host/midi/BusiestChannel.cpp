#include "host/midi/BusiestChannel.h"

#include <algorithm>

namespace plughost {

void BusiestChannel::count(uint32_t message) {
    if ((message & 0xF0) == 0x90 && ((message >> 16) & 0x7F) != 0) {
        ++noteOns_[message & 0x0F];
    }
}

int32_t BusiestChannel::channel() const {
    const auto most = std::max_element(noteOns_.begin(), noteOns_.end());
    return *most == 0 ? 1 : static_cast<int32_t>(most - noteOns_.begin()) + 1;
}

} // namespace plughost
