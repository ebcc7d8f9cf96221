// The options that plughost render and plughost play share, each with its one range, default and
// help text: both commands build their voices the same way, so they take them the same way.
#pragma once

#include "host/cli/OptionTable.h"

#include <cstdint>
#include <string>

namespace plughost::cli {

Option bankOption(int32_t& bank);
Option presetOption(int32_t& preset);
Option voicesOption(int32_t& voices);
Option interpOption(int32_t& interp);
Option releaseOption(double& release);
Option muteFadeOption(double& muteFade);
Option pluginsOption(std::string& plugins);

} // namespace plughost::cli
