// A "Test Recorder" module of the test plug-in (loaded once per suite,
// tests/support/PluginSuite.h), driven through its exports by the host library, with its probes
// (tests/support/testplugin3/Probe.h) decoded into a readable trace.
#pragma once

#include "host/newer/AudioHost.h"
#include "host/newer/NewerPlugin.h"
#include "host/newer/ProcessingDriver.h"
#include "tests/support/PluginSuite.h"
#include "tests/support/testplugin3/Probe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace sdk3test {

using namespace testplugin3;
using plughost::newer::AudioHost;
using plughost::newer::AudioHostCall;

using TestPlugin3Suite = testsupport::PluginSuite<plughost::newer::NewerPlugin, "sdk3testplugin",
                                                  testsupport::PluginFolder::Test>;

inline std::string testPluginPath() {
    return TestPlugin3Suite::pluginPath();
}

inline std::vector<int32_t> probeFields(const AudioHostCall& call) {
    std::vector<int32_t> fields(call.bytes.size() / sizeof(int32_t));
    if (!fields.empty()) {
        std::memcpy(fields.data(), call.bytes.data(), fields.size() * sizeof(int32_t));
    }
    return fields;
}

// One recorded host call as a short line:
//   "render1 0 10"   renderer 1 rendered 10 samples from 0
//   "after 10"       AfterPinUpdates at blockPosition 10
//   "start 0"        OnStartEvent at 0
//   "handler 0"      Value B's handler at 0
//   "text 0"         the Text probe
//   "value 8 @0"     pin 8 sent a value at time 0
//   "stream 7 @10 0" pin 7 stopped streaming at time 10
//   "sleep"          RequestSleep
inline std::string describe(const AudioHostCall& call) {
    using Kind = AudioHostCall::Kind;
    if (call.kind == Kind::Sleep) {
        return "sleep";
    }
    if (call.kind == Kind::PinStreaming) {
        return "stream " + std::to_string(call.pinId) + " @" + std::to_string(call.time) + " " +
               (call.streaming ? "1" : "0");
    }
    const std::vector<int32_t> f = probeFields(call);
    switch (call.pinId) {
    case PROBE_RENDER:
        return "render" + std::to_string(f.at(0)) + " " + std::to_string(f.at(1)) + " " +
               std::to_string(f.at(2));
    case PROBE_AFTER:
        return "after " + std::to_string(f.at(0));
    case PROBE_START:
        return "start " + std::to_string(f.at(0));
    case PROBE_HANDLER:
        return "handler " + std::to_string(f.at(0));
    case PROBE_TEXT:
        return "text " + std::to_string(call.time);
    default:
        return "value " + std::to_string(call.pinId) + " @" + std::to_string(call.time);
    }
}

// AfterPinUpdates as the module saw it.
struct AfterProbe {
    int32_t blockPosition, updatedMask, streamingChangedMask, streamingCount, valueA, valueB,
        choice;
    float signalA;
};

class RecorderTest : public TestPlugin3Suite {
protected:
    void SetUp() override {
        driver_ =
            std::make_unique<plughost::newer::ProcessingDriver>(plugin(), u"Test Recorder", audio_);
        ASSERT_TRUE(driver_->ok()) << driver_->error();
    }
    void TearDown() override { driver_.reset(); }

    // Starts the module the way the host does (start event, so Out declares itself streaming)
    // and forgets what that block recorded.
    void wakeUp() {
        driver_->startEvent(0);
        driver_->processBlock();
        audio_.clearCalls();
    }

    // Every call recorded since the last clear, as lines; then clears.
    std::vector<std::string> takeTrace() {
        std::vector<std::string> lines;
        for (const AudioHostCall& c : audio_.calls()) {
            lines.push_back(describe(c));
        }
        audio_.clearCalls();
        return lines;
    }

    std::vector<AfterProbe> afterProbes() const {
        std::vector<AfterProbe> out;
        for (const AudioHostCall& c : audio_.callsFor(AudioHostCall::Kind::PinValue, PROBE_AFTER)) {
            const std::vector<int32_t> f = probeFields(c);
            AfterProbe p{f.at(0), f.at(1), f.at(2), f.at(3), f.at(4), f.at(5), f.at(6), 0.0f};
            std::memcpy(&p.signalA, &f.at(7), sizeof p.signalA);
            out.push_back(p);
        }
        return out;
    }

    AudioHost audio_{64, 44100.0f};
    std::unique_ptr<plughost::newer::ProcessingDriver> driver_;
};

} // namespace sdk3test
