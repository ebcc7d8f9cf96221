// Failed checks: host-side contract violations (an event at the wrong clock, pins used before the
// host provided them, a MIDI message timed in the past, unsupported opcodes). They are reported
// and the call goes on; a failed check never stops the host.
#pragma once

namespace sdk2 {

// Reports one failed check: on Windows through OutputDebugStringA, elsewhere as one line on
// stderr, "<source>: check failed: <expression>". source names the class ("SEModule_base",
// "SEPin").
void reportFailedCheck(const char* expression, const char* source);

// Returns ok; reports expression from source when ok is false.
inline bool check(bool ok, const char* expression, const char* source) {
    if (!ok) {
        reportFailedCheck(expression, source);
    }
    return ok;
}

} // namespace sdk2
