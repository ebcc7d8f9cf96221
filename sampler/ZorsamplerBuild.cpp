// The SDK version zorsampler's factory reports through GetBuildInfo.
#include "sdk3/MpFactory.h"

namespace mp {
extern const int32_t kMpSdkVersion = 30000;
}
