// The host's side of the older interface: the reports after open, events in time order with the
// process calls split between them, sleep, and MIDI from a file.
#include "tests/sdk2/Sdk2TestSupport.h"

#include "host/midi/writer/MidiFileWriter.h"

#include <cstdio>
#include <filesystem>

namespace sdk2test {
namespace {

using namespace testplugin2;

class OlderHost : public TestPlugin2 {};

// What the record says happened, without the module's reports in between.
struct Step {
    OlderCall::Kind kind;
    int32_t a; // Process: offset; Event: type
    int32_t b; // Process: frames; Event: pin (third value) or message
    bool operator==(const Step&) const = default;
};

std::vector<Step> hostSteps(const OlderModuleHost& host) {
    std::vector<Step> steps;
    for (const auto& c : host.calls()) {
        if (c.kind == OlderCall::Kind::Process) {
            steps.push_back({c.kind, c.index, c.value});
        } else if (c.kind == OlderCall::Kind::Event) {
            steps.push_back(
                {c.kind, c.opcode,
                 c.opcode == sdk2::EVENT_MIDI ? c.index : static_cast<int32_t>(c.pointer)});
        }
    }
    return steps;
}

TEST_F(OlderHost, EveryInputIsReportedOnceAfterOpenBeforeTheFirstProcessCall) {
    auto host = makeHost();
    host->open();
    host->run(64);
    std::vector<Step> expected;
    for (int32_t pin :
         {PIN_SAMPLE_IN, PIN_LIST_IN, PIN_MIDI_IN, PIN_GUI_AND_DSP, PIN_BOOL_IN, PIN_SPARE}) {
        expected.push_back({OlderCall::Kind::Event, sdk2::EVENT_PIN_STATUS, pin});
    }
    expected.push_back({OlderCall::Kind::Process, 0, 64});
    EXPECT_EQ(hostSteps(*host), expected);
    for (const auto& report : reports(*host, REPORT_STATUS_CHANGED)) {
        EXPECT_EQ(report.value, sdk2::PIN_CHANGED_ONCE);
    }
    // Inputs start at their defaults: list "1", float "0.5", a sample input's "2.5" is 0.25.
    EXPECT_EQ(host->pinValue(PIN_LIST_IN), 1.0);
    EXPECT_EQ(host->pinValue(PIN_GUI_AND_DSP), 0.5);
    EXPECT_EQ(host->outputHistory(PIN_SAMPLE_OUT).front(), 0.25f);
}

TEST_F(OlderHost, InputsSetBeforeOpenReplaceTheDefaults) {
    auto host = makeHost();
    host->setInput(PIN_LIST_IN, 0.0);
    host->setInput(PIN_SAMPLE_IN, -0.125);
    host->open();
    host->run(64);
    EXPECT_EQ(host->pinValue(PIN_LIST_IN), 0.0);
    EXPECT_EQ(host->outputHistory(PIN_SAMPLE_OUT).back(), -0.125f);
}

TEST_F(OlderHost, EventsArriveInTimeOrderWithProcessCallsBetweenThem) {
    auto host = makeHost();
    host->open();
    host->run(64);
    host->clearCalls();
    const uint64_t start = host->now();
    command(*host, CMD_VERBOSE, 1, start);
    host->setInput(PIN_SAMPLE_IN, 3.0, start + 10);
    host->setInput(PIN_LIST_IN, 0.0, start + 10);
    host->queueMidi(PIN_MIDI_IN, start + 5, sdk2::packMidi(0x90, 60, 1));
    host->queueMidi(PIN_MIDI_IN, start + 70, sdk2::packMidi(0x80, 60, 0)); // next block
    host->run(128);
    const std::vector<Step> expected = {
        {OlderCall::Kind::Event, sdk2::EVENT_MIDI, sdk2::packMidi(0xB0, CMD_VERBOSE, 1)},
        {OlderCall::Kind::Process, 0, 5},
        {OlderCall::Kind::Event, sdk2::EVENT_MIDI, sdk2::packMidi(0x90, 60, 1)},
        {OlderCall::Kind::Process, 5, 5},
        {OlderCall::Kind::Event, sdk2::EVENT_PIN_STATUS, PIN_SAMPLE_IN},
        {OlderCall::Kind::Event, sdk2::EVENT_PIN_STATUS, PIN_LIST_IN},
        {OlderCall::Kind::Process, 10, 54},
        {OlderCall::Kind::Process, 0, 6},
        {OlderCall::Kind::Event, sdk2::EVENT_MIDI, sdk2::packMidi(0x80, 60, 0)},
        {OlderCall::Kind::Process, 6, 58},
    };
    EXPECT_EQ(hostSteps(*host), expected);

    // Each process call sees the clock of its first sample and that sample's input.
    const auto processed = reports(*host, REPORT_PROCESS);
    ASSERT_EQ(processed.size(), 5u);
    const uint64_t firstSample[] = {start, start + 5, start + 10, start + 64, start + 70};
    const float input[] = {0.25f, 0.25f, 3.0f, 3.0f, 3.0f};
    for (size_t i = 0; i < processed.size(); ++i) {
        EXPECT_EQ(static_cast<uint32_t>(processed[i].pointer),
                  static_cast<uint32_t>(firstSample[i]));
        EXPECT_EQ(processed[i].extra, input[i]) << i;
    }
    const auto& out = host->outputHistory(PIN_SAMPLE_OUT);
    const size_t base = static_cast<size_t>(start - host->openTime());
    for (size_t i = 0; i < 128; ++i) {
        EXPECT_EQ(out[base + i], i < 10 ? 0.25f : 3.0f) << i;
    }
    EXPECT_EQ(host->pinValue(PIN_LIST_IN), 0.0) << "written before the pin's event";
}

TEST_F(OlderHost, SleepingModuleGetsNoProcessCallsUntilAnEventArrives) {
    const struct {
        bool honour;
        size_t processCalls; // in the block after the one that asked to sleep
    } cases[] = {{true, 1}, {false, 2}};
    for (const auto& c : cases) {
        auto host = makeHost({.honourSleep = c.honour});
        host->open();
        host->run(64);
        command(*host, CMD_SLEEP);
        host->run(64);
        EXPECT_EQ(host->asleep(), c.honour);
        host->clearCalls();
        const uint64_t start = host->now();
        host->setInput(PIN_SAMPLE_IN, 0.5, start + 20); // wakes it
        host->run(64);
        size_t calls = 0;
        for (const auto& step : hostSteps(*host)) {
            calls += step.kind == OlderCall::Kind::Process;
        }
        EXPECT_EQ(calls, c.processCalls) << "honour " << c.honour;
        const auto& out = host->outputHistory(PIN_SAMPLE_OUT);
        const size_t base = static_cast<size_t>(start - host->openTime());
        for (size_t i = 0; i < 64; ++i) {
            EXPECT_EQ(out[base + i], i < 20 ? 0.25f : 0.5f) << i;
        }
        EXPECT_FALSE(host->asleep());
    }
}

// The host writes a static input's buffer only when its value steps, and a sleeping module's
// outputs only when it falls asleep. The test module copies its input to its output sample by
// sample, so the output's history must follow every step of the input across blocks of steps,
// static blocks and sleep (held at the last value the module wrote, even when that block held a
// step).
TEST_F(OlderHost, StaticInputsAndHeldOutputsFollowEveryStepAcrossBlocks) {
    auto host = makeHost();
    host->open();
    host->run(64);
    const uint64_t start = host->now();
    const struct {
        uint64_t at; // from start
        float value;
    } steps[] = {{64, 1.0f}, {3 * 64 + 30, -2.0f}, {8 * 64 + 10, 3.0f}, {10 * 64 + 40, 4.0f}};
    for (const auto& step : steps) {
        host->setInput(PIN_SAMPLE_IN, step.value, start + step.at);
    }
    command(*host, CMD_SLEEP, 0, start + 5 * 64);
    command(*host, CMD_SLEEP, 0, start + 10 * 64 + 50);
    // After each block: asleep from the first sleep to the step that wakes it, and after the
    // second sleep to the end.
    const bool asleepAfter[] = {false, false, false, false, false, true, true,
                                true,  false, false, true,  true,  true, true};
    for (size_t block = 0; block < std::size(asleepAfter); ++block) {
        host->run(64);
        EXPECT_EQ(host->asleep(), asleepAfter[block]) << "block " << block;
    }
    const auto& out = host->outputHistory(PIN_SAMPLE_OUT);
    const size_t base = static_cast<size_t>(start - host->openTime());
    ASSERT_EQ(out.size(), base + 64 * std::size(asleepAfter));
    float expected = 0.25f; // the input's default
    size_t next = 0;
    for (uint64_t t = 0; t < 64 * std::size(asleepAfter); ++t) {
        if (next < std::size(steps) && steps[next].at == t) {
            expected = steps[next++].value;
        }
        ASSERT_EQ(out[base + t], expected) << "sample " << t;
    }
}

TEST_F(OlderHost, MidiFromAFileIsTimedAtTheSampleRate) {
    // 480 ticks per quarter at the default 120 beats per minute: 480 ticks are 0.5 s.
    plughost::midi::writer::MidiFileWriter file(0, 480);
    file.addTrack().noteOn(0, 2, 60, 90).noteOff(480, 2, 60).controller(240, 0, 7, 100);
    const auto path =
        (std::filesystem::temp_directory_path() / "sdk2_host_midi_file_test.mid").string();
    ASSERT_TRUE(file.writeTo(path));

    auto host = makeHost({.sampleRate = 1000.0f});
    host->open();
    host->run(64);
    const uint64_t start = host->now();
    std::string error;
    ASSERT_TRUE(host->queueMidiFile(PIN_MIDI_IN, path, error)) << error;
    std::remove(path.c_str());
    host->run(1000);
    const auto midi = reports(*host, REPORT_MIDI);
    ASSERT_EQ(midi.size(), 2u) << "the controller change is a command, not reported";
    EXPECT_EQ(midi[0].value, sdk2::packMidi(0x92, 60, 90));
    EXPECT_EQ(static_cast<uint32_t>(midi[0].pointer), static_cast<uint32_t>(start));
    EXPECT_EQ(midi[1].value, sdk2::packMidi(0x82, 60, 64));
    EXPECT_EQ(static_cast<uint32_t>(midi[1].pointer), static_cast<uint32_t>(start + 500));

    EXPECT_FALSE(host->queueMidiFile(PIN_MIDI_IN, path + ".missing", error));
}

} // namespace
} // namespace sdk2test
