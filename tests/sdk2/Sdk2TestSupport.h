// Shared by the older-interface tests: plug-in paths, the test plug-in loaded once per suite
// (tests/support/PluginSuite.h), and helpers to send it commands and read its reports from the
// host's record.
#pragma once

#include "host/older/FailedCheckCapture.h"
#include "host/older/OlderModuleHost.h"
#include "host/older/OlderPlugin.h"
#include "tests/support/BuiltPlugins.h"
#include "tests/support/PluginSuite.h"
#include "tests/support/testplugin2/TestPlugin2Protocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace sdk2test {

using plughost::older::OlderCall;
using plughost::older::OlderHostOptions;
using plughost::older::OlderModuleHost;
using plughost::older::OlderPlugin;

// Loads an older-interface plug-in by its path (testsupport::shippedPluginPath, testPluginPath).
inline std::unique_ptr<OlderPlugin> loadPlugin(const std::string& path) {
    std::string error;
    auto plugin = OlderPlugin::load(path, error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

// Tests that drive the test plug-in's module.
class TestPlugin2 : public testsupport::PluginSuite<OlderPlugin, "sdk2testplugin",
                                                    testsupport::PluginFolder::Test> {
protected:
    static std::unique_ptr<OlderModuleHost> makeHost(OlderHostOptions options = {}) {
        std::string error;
        auto host = OlderModuleHost::create(plugin(), options, error);
        EXPECT_TRUE(host) << error;
        return host;
    }
    // A command for the module at host time `at` (default: now).
    static void command(OlderModuleHost& host, testplugin2::Command c, uint8_t argument = 0,
                        std::optional<uint64_t> at = std::nullopt) {
        host.queueMidi(testplugin2::PIN_MIDI_IN, at.value_or(host.now()),
                       sdk2::packMidi(0xB0, c, argument));
    }
    static std::vector<OlderCall> reports(const OlderModuleHost& host, testplugin2::Report r) {
        return host.hostCalls(r);
    }
    // The one report of kind r for pin; fails the test unless there is exactly one.
    static OlderCall reportFor(const OlderModuleHost& host, testplugin2::Report r, int32_t pin) {
        std::vector<OlderCall> found;
        for (const auto& c : host.hostCalls(r)) {
            if (c.index == pin) {
                found.push_back(c);
            }
        }
        EXPECT_EQ(found.size(), 1u) << "report " << r << " for pin " << pin;
        return found.empty() ? OlderCall{} : found.front();
    }
};

} // namespace sdk2test
