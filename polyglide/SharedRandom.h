// The library-wide random generator of the note modifier: two 32-bit words shared by every
// instance. Instances of two hosts may draw from different threads; each draw is one atomic
// update, so no two draws ever see the same state.
#pragma once

namespace polyglide {

// Mixes the generator with the system's millisecond tick count; only the first call in the
// library's lifetime has an effect.
void mixRandomWithClockOnce();

// Advances the generator and returns the next fraction in [0, 1).
float drawRandomFraction();

} // namespace polyglide
