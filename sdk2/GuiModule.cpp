#include "sdk2/GuiModule.h"

namespace sdk2 {

GuiModule::~GuiModule() = default;

} // namespace sdk2
