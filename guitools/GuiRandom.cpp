#include "guitools/GuiRandom.h"

namespace guitools {

namespace {
thread_local uint32_t randomState = 1;
} // namespace

int32_t nextRandom() {
    randomState = randomState * 214013u + 2531011u; // modulo 2^32 by unsigned wrap-around
    return static_cast<int32_t>((randomState >> 16) & 0x7FFFu);
}

} // namespace guitools
