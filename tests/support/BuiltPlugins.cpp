#include "tests/support/BuiltPlugins.h"

// The build defines the two folders and the suffix for this file alone
// (tests/support/CMakeLists.txt).

namespace testsupport {

std::string shippedPluginFolder() {
    return PLUGKIT_PLUGIN_DIR;
}

std::string testPluginFolder() {
    return PLUGKIT_TEST_PLUGIN_DIR;
}

std::string pluginFileName(const std::string& name) {
    return name + PLUGKIT_PLUGIN_SUFFIX;
}

std::string shippedPluginPath(const std::string& name) {
    return shippedPluginFolder() + "/" + pluginFileName(name);
}

std::string testPluginPath(const std::string& name) {
    return testPluginFolder() + "/" + pluginFileName(name);
}

} // namespace testsupport
