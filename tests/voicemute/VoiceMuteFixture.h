// Drives one "Mute_Voice_Control_ID_JQ2008" instance through the host: 64-sample blocks at
// 10 kHz, so the fade-time input's value v gives a fade of v x 100 samples, and one process call
// per block unless an event falls inside it. The plug-in is loaded once per suite
// (tests/support/PluginSuite.h).
#pragma once

#include "host/older/OlderModuleHost.h"
#include "host/older/OlderPlugin.h"
#include "tests/support/PluginSuite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace voicemutetest {

using plughost::older::OlderCall;
using plughost::older::OlderModuleHost;
using plughost::older::OlderPlugin;

// Pin positions, as the module describes them.
// Spelled out here on purpose, not taken from voicemute/VoiceMutePinIndex.h: an independent check.
enum Pin : int32_t {
    PIN_GATE = 0,
    PIN_ID_IN = 1,
    PIN_RELEASE_RATIO = 2,
    PIN_FADE_TIME = 3,
    PIN_TIME_SCALE_OUT = 4,
    PIN_LEVEL_OUT = 5,
    PIN_ID_OUT = 6,
    PIN_ACTIVE = 7,
};

constexpr int32_t kBlock = 64;
constexpr float kSampleRate = 10000.0f;

struct Voice {
    bool timeScaleConnected = true; // "Env.TimeScaler Control [A]"
    bool levelConnected = true;     // "Level Control [B]"
    double active = 1.0;
    double id = 3.0;
    double gate = 1.0;     // from the first sample on
    double fadeTime = 1.0; // 100 samples
    double ratio = 0.02;
    bool honourSleep = false;
};

class VoiceMute : public testsupport::PluginSuite<OlderPlugin, "jqvoicemute"> {
protected:
    // Creates and opens the instance with the setup's inputs; runs no block yet.
    static std::unique_ptr<OlderModuleHost> open(const Voice& s) {
        std::string error;
        auto host = OlderModuleHost::create(
            plugin(),
            {.blockSize = kBlock, .sampleRate = kSampleRate, .honourSleep = s.honourSleep}, error);
        EXPECT_TRUE(host) << error;
        if (!host) {
            return host;
        }
        host->setConnected(PIN_TIME_SCALE_OUT, s.timeScaleConnected);
        host->setConnected(PIN_LEVEL_OUT, s.levelConnected);
        host->setInput(PIN_GATE, s.gate);
        host->setInput(PIN_ID_IN, s.id);
        host->setInput(PIN_RELEASE_RATIO, s.ratio);
        host->setInput(PIN_FADE_TIME, s.fadeTime);
        host->setInput(PIN_ACTIVE, s.active);
        host->open();
        return host;
    }
    // Opens and runs the first block (the gate-on, when the gate is high).
    static std::unique_ptr<OlderModuleHost> start(const Voice& s) {
        auto host = open(s);
        if (host) {
            host->run(kBlock);
        }
        return host;
    }

    // An output sample at host time t.
    static float sampleAt(const OlderModuleHost& host, int32_t pin, uint64_t t) {
        return host.outputHistory(pin).at(static_cast<size_t>(t - host.openTime()));
    }
    // The status calls of a pin as (clock, status) pairs.
    static std::vector<std::pair<uint32_t, int32_t>> statuses(const OlderModuleHost& host,
                                                              int32_t pin) {
        std::vector<std::pair<uint32_t, int32_t>> out;
        for (const auto& c : host.statusCalls(pin)) {
            out.emplace_back(c.pointerClock(), c.value);
        }
        return out;
    }
    static size_t sleepCalls(const OlderModuleHost& host) {
        return host.hostCalls(sdk2::HOST_SLEEP).size();
    }
};

} // namespace voicemutetest
