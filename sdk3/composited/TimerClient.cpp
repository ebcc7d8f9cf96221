/*
 * Unregisters the client on destruction; Remove tolerates the client being ticked.
 */
#include "sdk3/composited/TimerClient.h"

#include "sdk3/composited/TimerRegistry.h"

namespace mp {

TimerClient::~TimerClient() {
    TimerRegistry::instance().Remove(this);
}

} // namespace mp
