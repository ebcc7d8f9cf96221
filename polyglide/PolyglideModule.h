// The processing module of jqpolyglide ("Polyphony_Glide_NoteMod_JQ2010"): MIDI channel filter,
// transpose, voice allocation with a polyphony limit, glide reset and note modifier.
//
// Placeholder until the module itself lands: it describes no pins yet. The library's entry file
// (PolyglideEntry.cpp) only needs `polyglide::Module` with a (HostCallback, intptr_t) constructor,
// which SEModule_base provides.
#pragma once

#include "sdk2/SEModule_base.h"

namespace polyglide {

class Module : public sdk2::SEModule_base {
public:
    using SEModule_base::SEModule_base;
};

} // namespace polyglide
