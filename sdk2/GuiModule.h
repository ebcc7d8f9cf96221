// The GUI side of both older-interface libraries: it exists so that the host can create it and
// answers every opcode with the base's empty behaviour. All the modules' work is on the
// processing side.
#pragma once

#include "sdk2/SEGUI_base.h"

namespace sdk2 {

class GuiModule final : public SEGUI_base {
public:
    using SEGUI_base::SEGUI_base;
    ~GuiModule() override;
};

} // namespace sdk2
