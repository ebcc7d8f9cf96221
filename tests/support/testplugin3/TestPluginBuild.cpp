// The SDK version the test plug-in's factory reports: neither library's, so a test can tell the
// definitions apart.
#include "sdk3/MpFactory.h"

namespace mp {
extern const int32_t kMpSdkVersion = 30100;
}
