// Where the build leaves the plug-ins the tests load: the four shipped ones in build/plugins/,
// the test-only ones in build/testplugins/, each file named <name>.so (<name>.dll on Windows).
//
//     testsupport::shippedPluginPath("zorsampler")   // -> .../build/plugins/zorsampler.so
//     testsupport::testPluginPath("sdk3testplugin")  // -> .../build/testplugins/sdk3testplugin.so
#pragma once

#include <string>

namespace testsupport {

// A shipped plug-in: zorsampler, qoguitools, jqpolyglide or jqvoicemute.
std::string shippedPluginPath(const std::string& name);
// A plug-in (or a library that is not one) built only for the tests.
std::string testPluginPath(const std::string& name);

// The folders themselves, for files beside the libraries (descriptions) and names that are
// missing on purpose.
std::string shippedPluginFolder();
std::string testPluginFolder();

// The file name of a plug-in library: name plus the platform's suffix.
std::string pluginFileName(const std::string& name);

} // namespace testsupport
