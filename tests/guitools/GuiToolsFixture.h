// Shared by the qoguitools tests: the built plug-in (tests/support/PluginSuite.h), and helpers
// for reading the host's record of pin values.
#pragma once

#include "host/gui/GuiModuleDriver.h"
#include "host/newer/NewerPlugin.h"
#include "tests/support/PluginSuite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace guitest {

using plughost::gui::GuiModuleDriver;
using plughost::gui::GuiPinSend;

// The qoguitools plug-in. A suite may derive from QoguitoolsSuite; the plain tests here load it
// on first use through plugin(). A failed load fails the calling test.
using QoguitoolsSuite = testsupport::PluginSuite<plughost::newer::NewerPlugin, "qoguitools">;

inline const plughost::newer::NewerPlugin& plugin() {
    return QoguitoolsSuite::plugin();
}

// A created module; fails the test when creation did not work.
inline std::unique_ptr<GuiModuleDriver> create(const std::u16string& id) {
    auto gui = std::make_unique<GuiModuleDriver>(plugin(), id);
    EXPECT_EQ(gui->createStatus(), 0);
    if (gui->module() == nullptr) {
        throw std::runtime_error("module not created");
    }
    return gui;
}

// What one send looks like, for comparing whole sequences.
struct Sent {
    int32_t pin;
    std::vector<uint8_t> bytes;
    bool operator==(const Sent&) const = default;
};

inline std::vector<uint8_t> bytesOf(int32_t v) {
    return plughost::gui::GuiPinBytes::ofInt(v).bytes;
}
inline std::vector<uint8_t> bytesOf(float v) {
    return plughost::gui::GuiPinBytes::ofFloat(v).bytes;
}
inline std::vector<uint8_t> bytesOf(bool v) {
    return plughost::gui::GuiPinBytes::ofBool(v).bytes;
}
inline std::vector<uint8_t> bytesOf(const std::u16string& v) {
    return plughost::gui::GuiPinBytes::ofText(v).bytes;
}
template <typename T> Sent sent(int32_t pin, T v) {
    return {pin, bytesOf(v)};
}

// The module's sends since the last clear, in order; every one must carry voice 0.
inline std::vector<Sent> takeSends(GuiModuleDriver& gui) {
    std::vector<Sent> out;
    for (const GuiPinSend& s : gui.host().sends()) {
        EXPECT_EQ(s.voice, 0);
        out.push_back({s.pinId, s.value.bytes});
    }
    gui.host().clearSends();
    return out;
}

inline void PrintTo(const Sent& s, std::ostream* os) {
    *os << "pin " << s.pin << " [";
    for (size_t i = 0; i < s.bytes.size(); ++i) {
        *os << (i ? " " : "") << static_cast<int>(s.bytes[i]);
    }
    *os << "]";
}

} // namespace guitest
