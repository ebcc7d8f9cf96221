// Shared by the polyphony control tests: the built jqpolyglide loaded once per suite
// (tests/support/PluginSuite.h), an instance opened with chosen pin values (reported by the host
// once each after open, as the real host does), MIDI queued on "MIDI In", and what the module
// sent, read back from the host's record.
#pragma once

#include "host/older/OlderModuleHost.h"
#include "host/older/OlderPlugin.h"
#include "sdk2/HostEvent.h"
#include "tests/support/PluginSuite.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace polyglidetest {

using plughost::older::OlderCall;
using plughost::older::OlderHostOptions;
using plughost::older::OlderModuleHost;
using plughost::older::OlderPlugin;

// Pin indices of the module.
// Spelled out here on purpose, not taken from polyglide/PolyglidePinIndex.h: an independent check.
enum Pin : int32_t {
    PIN_MAX_POLYPHONY = 0,
    PIN_GLIDE_MODE = 1,
    PIN_MIDI_IN = 2,
    PIN_CHANNEL = 3,
    PIN_NOTEMOD_MODE = 4,
    PIN_NOTEMOD_LOW = 5,
    PIN_NOTEMOD_HIGH = 6,
    PIN_NOTEMOD_PLAY_RESET = 7,
    PIN_MIDI_NOTES = 8,
    PIN_VOICE_ID = 9,
    PIN_GLIDE_RESET = 10,
    PIN_NEW_NOTE_MODFX = 11,
    PIN_POLYPHONY_ACTIVE = 12,
    PIN_GATE_COMP = 13,
    PIN_OFF_COMP = 14,
    PIN_MONO_MODE = 15,
    PIN_TRANSPOSE = 16,
};

// Pin values at open; the defaults are the module's own.
struct Settings {
    int maxPolyphony = 8;
    int glideMode = 0;
    int channel = 0;
    int noteModMode = 0;
    float noteModLow = 0.0f;
    float noteModHigh = 10.0f;
    int polyphonyActive = 0;
    int gateComp = 3;
    int offComp = 25;
    int monoMode = 0;
    int transpose = 0;
    bool modFxConnected = true;
    int blockSize = 64;
    uint32_t startClock = 0; // host time at open
};

// A message the module sent on "MIDI Notes".
struct Midi {
    uint32_t clock;
    int status;
    int data1;
    int data2;
    bool operator==(const Midi&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Midi& m) {
    return out << "{" << m.clock << ": " << m.status << " " << m.data1 << " " << m.data2 << "}";
}

// A status the module sent on an output: its clock and the value the output had then.
struct Status {
    uint32_t clock;
    double value;
    bool operator==(const Status&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Status& s) {
    return out << "{" << s.clock << ": " << s.value << "}";
}

using PolyglideSuite = testsupport::PluginSuite<OlderPlugin, "jqpolyglide">;

inline std::string pluginPath() {
    return PolyglideSuite::pluginPath();
}

class PolyglideTest : public PolyglideSuite {
protected:
    // A new instance with every input preset, opened at host time s.startClock.
    static std::unique_ptr<OlderModuleHost> open(const Settings& s = {}) {
        OlderHostOptions options;
        options.blockSize = s.blockSize;
        options.startClock = s.startClock;
        std::string error;
        auto host = OlderModuleHost::create(plugin(), options, error);
        EXPECT_TRUE(host) << error;
        if (!host) {
            return host;
        }
        host->setInput(PIN_MAX_POLYPHONY, s.maxPolyphony);
        host->setInput(PIN_GLIDE_MODE, s.glideMode);
        host->setInput(PIN_CHANNEL, s.channel);
        host->setInput(PIN_NOTEMOD_MODE, s.noteModMode);
        host->setInput(PIN_NOTEMOD_LOW, s.noteModLow);
        host->setInput(PIN_NOTEMOD_HIGH, s.noteModHigh);
        host->setInput(PIN_NOTEMOD_PLAY_RESET, 0.0);
        host->setInput(PIN_POLYPHONY_ACTIVE, s.polyphonyActive);
        host->setInput(PIN_GATE_COMP, s.gateComp);
        host->setInput(PIN_OFF_COMP, s.offComp);
        host->setInput(PIN_MONO_MODE, s.monoMode);
        host->setInput(PIN_TRANSPOSE, s.transpose);
        host->setConnected(PIN_NEW_NOTE_MODFX, s.modFxConnected);
        host->open();
        return host;
    }

    static void noteOn(OlderModuleHost& host, uint64_t at, int note, int velocity = 100,
                       int channel = 0) {
        message(host, at, 0x90 | channel, note, velocity);
    }
    static void noteOff(OlderModuleHost& host, uint64_t at, int note, int velocity = 0,
                        int channel = 0) {
        message(host, at, 0x80 | channel, note, velocity);
    }
    static void message(OlderModuleHost& host, uint64_t at, int status, int data1, int data2) {
        host.queueMidi(PIN_MIDI_IN, at,
                       sdk2::packMidi(static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
                                      static_cast<uint8_t>(data2)));
    }

    // Every message on "MIDI Notes", in the order sent, with the clock the module gave.
    static std::vector<Midi> midiOut(const OlderModuleHost& host) {
        std::vector<Midi> out;
        for (const auto& m : host.midiOut()) {
            if (m.pin == PIN_MIDI_NOTES) {
                out.push_back(Midi{m.clock, sdk2::midiStatus(m.message), sdk2::midiData1(m.message),
                                   sdk2::midiData2(m.message)});
            }
        }
        return out;
    }
    // Statuses of "Voice ID (index)" with the output's value at each call.
    static std::vector<Status> voiceStatuses(const OlderModuleHost& host) {
        std::vector<Status> out;
        for (const auto& c : host.statusCalls(PIN_VOICE_ID)) {
            EXPECT_EQ(c.value, sdk2::PIN_CHANGED_ONCE);
            out.push_back(Status{c.pointerClock(), c.pinValue.value_or(-999.0)});
        }
        return out;
    }
    // The same without the reports of the open and of the first pin reports (all at clock 0).
    static std::vector<Status> noteVoices(const OlderModuleHost& host) {
        std::vector<Status> out;
        for (const auto& s : voiceStatuses(host)) {
            if (s.clock != 0) {
                out.push_back(s);
            }
        }
        return out;
    }
    // Statuses of a sample output with the output's sample at the status clock.
    static std::vector<Status> sampleStatuses(const OlderModuleHost& host, int32_t pin) {
        std::vector<Status> out;
        for (const auto& c : host.statusCalls(pin)) {
            EXPECT_EQ(c.value, sdk2::PIN_CHANGED_ONCE);
            out.push_back(Status{c.pointerClock(), sampleAt(host, pin, c.pointerClock())});
        }
        return out;
    }
    // The same without the reports that answer the pin reports after open (all at clock 0).
    static std::vector<Status> noteStatuses(const OlderModuleHost& host, int32_t pin) {
        std::vector<Status> out;
        for (const auto& s : sampleStatuses(host, pin)) {
            if (s.clock != 0) {
                out.push_back(s);
            }
        }
        return out;
    }
    static double sampleAt(const OlderModuleHost& host, int32_t pin, uint64_t clock) {
        const auto& history = host.outputHistory(pin);
        const uint64_t k = clock - host.openTime();
        EXPECT_LT(k, history.size()) << "clock " << clock << " not processed yet";
        return k < history.size() ? history[k] : -999.0;
    }
    // The values of the statuses, without their clocks.
    static std::vector<double> valuesOf(const std::vector<Status>& statuses) {
        std::vector<double> out;
        for (const auto& s : statuses) {
            out.push_back(s.value);
        }
        return out;
    }
};

} // namespace polyglidetest
