// The one fixture that loads a plug-in for the tests: a suite derived from
// PluginSuite<Kind, Name> loads the built library when the suite starts and unloads it when the
// suite ends, so every test of the suite drives the same loaded library and no suite sees what
// another left in it. Kind is plughost::newer::NewerPlugin or plughost::older::OlderPlugin; Name is
// the library's name in build/plugins/ (a shipped plug-in) or, with PluginFolder::Test, in
// build/testplugins/.
//
//     class PolyglideTest : public testsupport::PluginSuite<OlderPlugin, "jqpolyglide"> { ... };
//     ... OlderModuleHost::create(plugin(), options, error) ...
//
// Code outside such a suite (a plain TEST, a helper) may call plugin() too: the library is then
// loaded on first use and kept until a suite of the same fixture starts, or the program ends.
// Modules made from the plug-in must be released before the suite ends (before the library goes).
#pragma once

#include "tests/support/BuiltPlugins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace testsupport {

// Where the build leaves the library (tests/support/BuiltPlugins.h).
enum class PluginFolder { Shipped, Test };

// A library name as a template argument: PluginSuite<..., "zorsampler">.
template <std::size_t N> struct PluginName {
    consteval PluginName(const char (&name)[N]) { std::copy_n(name, N, text); }
    char text[N];
};

template <typename Kind, PluginName Name, PluginFolder Folder = PluginFolder::Shipped>
class PluginSuite : public ::testing::Test {
public:
    static std::string pluginPath() {
        return Folder == PluginFolder::Shipped ? shippedPluginPath(Name.text)
                                               : testPluginPath(Name.text);
    }

    // A fresh load for each suite; a failed load fails the suite's tests.
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(load(error)) << error;
    }
    static void TearDownTestSuite() { loaded().reset(); }

    // The loaded plug-in (loaded here when no suite has loaded it); a failed load fails the
    // calling test.
    static Kind& plugin() {
        if (!loaded()) {
            std::string error;
            if (!load(error)) {
                ADD_FAILURE() << error;
                throw std::runtime_error(pluginPath() + " did not load");
            }
        }
        return *loaded();
    }

private:
    static std::unique_ptr<Kind>& loaded() {
        static std::unique_ptr<Kind> held;
        return held;
    }

    // Drops any earlier load and loads the library. At exit, handlers run in the reverse order of
    // their registration and the library registered its static objects' destructors as it was
    // loaded: the handler registered after the load releases a library still held (plugin()
    // outside a suite) before the library's own objects go, since releasing it afterwards would
    // call into freed objects.
    static bool load(std::string& error) {
        loaded().reset();
        loaded() = Kind::load(pluginPath(), error);
        if (!loaded()) {
            return false;
        }
        std::atexit(releaseAtExit);
        return true;
    }
    static void releaseAtExit() { loaded().reset(); }
};

} // namespace testsupport
