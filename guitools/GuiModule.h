// What every GUI utility module file needs: the GUI base and pins, and registration of a module
// class under its identifier as a GUI-only module (no processing side).
#pragma once

#include "sdk3/MpFactory.h"
#include "sdk3/MpGuiBase.h"

#include <string>

namespace guitools {

using mp::MpGuiBase;
using mp::MpGuiPin;
using Text = std::u16string;

// Registers module class M for kind 1 under id. Called from file-level static initialisers.
template <class M> int32_t registerGuiModule(const char16_t* id) {
    return mp::RegisterModule(id, mp::MP_KIND_GUI, &mp::createModule<M>);
}

} // namespace guitools
