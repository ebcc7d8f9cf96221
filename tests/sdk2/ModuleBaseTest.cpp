// SEModule_base's dispatcher, events, process-function switching and pins, driven through the
// test plug-in.
#include "Sdk2TestSupport.h"

#include <algorithm>

namespace sdk2test {
namespace {

using namespace testplugin2;
using plughost::older::FailedCheckCapture;

class ModuleBase : public TestPlugin2 {};

// Report records carry a clock in their pointer field, and only its low 32 bits are the clock.
uint32_t asClock(uintptr_t pointer) {
    return static_cast<uint32_t>(pointer);
}

// The rate comes from the float extra argument (48000), not from the integer value 12345. The
// block size comes from the integer value.
TEST_F(ModuleBase, OpenSeesTheRateFromTheExtraArgumentAndTheBlockSize) {
    auto host = makeHost();
    host->dispatch(sdk2::DISPATCH_SET_SAMPLE_RATE, 0, 12345, nullptr, 48000.0f);
    host->dispatch(sdk2::DISPATCH_SET_BLOCK_SIZE, 0, 256);
    host->dispatch(sdk2::DISPATCH_OPEN);
    const auto open = reports(*host, REPORT_OPEN);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].value, 256);
    EXPECT_EQ(open[0].extra, 48000.0f);
}

// With no rate or block size sent before open, the module sees 1024 and 44100.
TEST_F(ModuleBase, DefaultsBeforeTheHostSetsRateAndBlockSize) {
    auto host = makeHost();
    host->dispatch(sdk2::DISPATCH_OPEN);
    const auto open = reports(*host, REPORT_OPEN);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].value, 1024);
    EXPECT_EQ(open[0].extra, 44100.0f);
}

TEST_F(ModuleBase, UnsupportedOpcodesReportFalseAndReturnZero) {
    auto host = makeHost();
    for (int32_t opcode : {sdk2::DISPATCH_UNSUPPORTED_7, sdk2::DISPATCH_UNSUPPORTED_10}) {
        // A fresh capture in each iteration makes every opcode account for exactly one failed
        // check.
        FailedCheckCapture capture;
        EXPECT_EQ(host->dispatch(opcode), 0);
        const auto checks = capture.checks();
        ASSERT_EQ(checks.size(), 1u) << opcode;
        EXPECT_EQ(checks[0].expression, "false");
        EXPECT_EQ(checks[0].source, "SEModule_base");
    }
    // Opcodes without an action answer 0 and reach nothing.
    FailedCheckCapture capture;
    // The capture covers the whole loop, so a single failed check from any of these opcodes would
    // show up.
    for (int32_t opcode : {4, 5, 9, 11, 14, 15, 99}) {
        EXPECT_EQ(host->dispatch(opcode, 1, 2), 0) << opcode;
    }
    EXPECT_TRUE(capture.checks().empty());
}

// Opcode 8 always reaches its plain slot. Its indexed slot is reached with index 3 but not with 0
// or -2.
TEST_F(ModuleBase, Opcode8And12ReachTheirSlots) {
    const struct {
        int32_t index;
        bool indexSlot;
    } cases[] = {{0, false}, {-2, false}, {3, true}};
    for (const auto& c : cases) {
        auto host = makeHost();
        EXPECT_EQ(host->dispatch(sdk2::DISPATCH_NOTIFY_8, c.index), 0);
        ASSERT_EQ(reports(*host, REPORT_NOTIFY_8).size(), 1u);
        const auto indexed = reports(*host, REPORT_NOTIFY_8_INDEX);
        ASSERT_EQ(indexed.size(), c.indexSlot ? 1u : 0u) << c.index;
        if (c.indexSlot) {
            EXPECT_EQ(indexed[0].index, c.index);
        }
    }
    auto host = makeHost();
    int marker = 0;
    // Opcode 12 passes its index, value and pointer through unchanged.
    EXPECT_EQ(host->dispatch(sdk2::DISPATCH_CALL_12, 5, 77, &marker), 0);
    const auto call = reports(*host, REPORT_CALL_12);
    ASSERT_EQ(call.size(), 1u);
    EXPECT_EQ(call[0].index, 5);
    EXPECT_EQ(call[0].value, 77);
    EXPECT_EQ(call[0].pointer, reinterpret_cast<uintptr_t>(&marker));
}

TEST_F(ModuleBase, Opcode13ReturnsOneLibraryWideRecordOfTheLastCaller) {
    auto a = makeHost();
    auto b = makeHost();
    // Each host sends the process-reference command and runs a block, so the two instances record
    // different references.
    for (auto* host : {a.get(), b.get()}) {
        host->open();
        command(*host, CMD_PROCESS_REF);
        host->run(64);
    }
    const uintptr_t refA = reports(*a, REPORT_PROCESS_REF).at(0).pointer;
    const uintptr_t refB = reports(*b, REPORT_PROCESS_REF).at(0).pointer;
    ASSERT_NE(refA, refB);

    // Opcode 13 returns a record whose reference is 12 bytes long and whose code equals the
    // instance's current process entry.
    auto* fromA = reinterpret_cast<sdk2::ProcessFunctionRecord*>(
        a->dispatch(sdk2::DISPATCH_PROCESS_FUNCTION_RECORD));
    ASSERT_NE(fromA, nullptr);
    EXPECT_EQ(fromA->one, 1);
    EXPECT_EQ(fromA->referenceSize, 12);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fromA->reference), refA);
    EXPECT_EQ(fromA->zero, 0);
    EXPECT_EQ(fromA->reference->code, a->record()->process);
    EXPECT_EQ(fromA->reference->word1, 0);
    EXPECT_EQ(fromA->reference->word2, 0);

    auto* fromB = reinterpret_cast<sdk2::ProcessFunctionRecord*>(
        b->dispatch(sdk2::DISPATCH_PROCESS_FUNCTION_RECORD));
    // Both instances get the same record, and a call from b overwrites the reference that a saw.
    EXPECT_EQ(fromB, fromA) << "one record for the whole library";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fromA->reference), refB) << "holds the last caller's";
}

// After the status is reported, changed-once falls back to steady, while streaming and steady stay
// as they were.
TEST_F(ModuleBase, ChangedOnceGoesBackToSteadyStreamingStays) {
    const struct {
        int32_t status;
        int32_t after;
    } cases[] = {
        {sdk2::PIN_CHANGED_ONCE, sdk2::PIN_STEADY},
        {sdk2::PIN_STREAMING, sdk2::PIN_STREAMING},
        {sdk2::PIN_STEADY, sdk2::PIN_STEADY},
    };
    for (const auto& c : cases) {
        auto host = makeHost();
        host->open();
        host->run(64);
        host->clearCalls();
        // The input change and the report command share the clock now + 3, so the report sees the
        // status the host just set.
        host->setInput(PIN_LIST_IN, 1.0, host->now() + 3, c.status);
        command(*host, CMD_REPORT_PIN, PIN_LIST_IN, host->now() + 3);
        host->run(64);
        EXPECT_EQ(reportFor(*host, REPORT_STATUS_CHANGED, PIN_LIST_IN).value, c.status);
        EXPECT_EQ(reportFor(*host, REPORT_PIN_STATUS, PIN_LIST_IN).value, c.after)
            << "status " << c.status;
    }
}

TEST_F(ModuleBase, SelectingTheCurrentProcessFunctionSendsNothing) {
    auto host = makeHost();
    // The selection made in open causes the single entry-changed call counted below.
    host->open(); // the module selects its copy function in open
    host->run(64);
    ASSERT_EQ(host->hostCalls(sdk2::HOST_PROCESS_ENTRY_CHANGED).size(), 1u);
    const auto copyEntry = host->record()->process;

    host->setInput(PIN_SAMPLE_IN, 0.75);
    // Selecting 0 repeats the current function and sends nothing. The first select of 1 sends one
    // call, and the second select of 1 repeats the new function and sends nothing, giving 2 calls
    // in all.
    command(*host, CMD_SELECT_PROCESS, 0, host->now() + 10); // the current one again
    command(*host, CMD_SELECT_PROCESS, 1, host->now() + 20); // negate
    command(*host, CMD_SELECT_PROCESS, 1, host->now() + 30); // negate again
    host->run(64);
    EXPECT_EQ(host->hostCalls(sdk2::HOST_PROCESS_ENTRY_CHANGED).size(), 2u);
    EXPECT_NE(host->record()->process, copyEntry);

    // The host follows the new entry from the next process call on, inside the same block.
    const auto& out = host->outputHistory(PIN_SAMPLE_OUT);
    // The last 64 samples are the block just run: copies of 0.75 before clock offset 20 and
    // negated values from 20 on.
    const size_t blockStart = out.size() - 64;
    for (size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(out[blockStart + i], i < 20 ? 0.75f : -0.75f) << "sample " << i;
    }
}

TEST_F(ModuleBase, GetValueReadsTheInputAtTheCurrentClock) {
    // Starts just below the 32-bit wrap, so buffer positions come from unsigned differences.
    auto host = makeHost({.startClock = 0xFFFFFFE0u});
    host->open();
    host->run(16);
    const uint64_t change = host->now() + 40; // past the wrap
    host->setInput(PIN_SAMPLE_IN, 0.5, change);
    command(*host, CMD_GET_VALUE, PIN_SAMPLE_IN, change - 1);
    command(*host, CMD_GET_VALUE, PIN_SAMPLE_IN, change);
    host->run(128);
    const auto values = reports(*host, REPORT_VALUE);
    ASSERT_EQ(values.size(), 2u);
    // The read one sample before the change still sees the default, and the read at the change
    // sees 0.5.
    EXPECT_EQ(values[0].extra, 0.25f) << "the default 2.5 shown is 0.25";
    EXPECT_EQ(values[1].extra, 0.5f);
    // The reported clock is the 64-bit change clock cut to 32 bits.
    EXPECT_EQ(values[1].clock, static_cast<uint32_t>(change));

    // Each read asks the host for the sample clock, then for the input buffer's clock.
    std::vector<int32_t> clockQueries;
    for (const OlderCall& c : host->calls())
        if (c.kind == OlderCall::Kind::HostCall &&
            (c.opcode == sdk2::HOST_GET_SAMPLE_CLOCK || c.opcode == sdk2::HOST_GET_BUFFER_CLOCK))
            clockQueries.push_back(c.opcode);
    // Only the last two clock queries are checked, because they belong to the second read.
    const std::vector<int32_t> lastRead(clockQueries.end() - 2, clockQueries.end());
    EXPECT_EQ(lastRead,
              (std::vector<int32_t>{sdk2::HOST_GET_SAMPLE_CLOCK, sdk2::HOST_GET_BUFFER_CLOCK}));
}

// Reading a value from a list pin fails the data-type check in SEPin and reports 0.
TEST_F(ModuleBase, GetValueOfANonSamplePinIsAFailedCheck) {
    FailedCheckCapture capture;
    auto host = makeHost();
    host->open();
    command(*host, CMD_GET_VALUE, PIN_LIST_IN);
    host->run(64);
    EXPECT_EQ(reportFor(*host, REPORT_VALUE, PIN_LIST_IN).extra, 0.0f);
    EXPECT_TRUE(capture.reported("m_datatype == DT_FSAMPLE", "SEPin")) << capture.text();
}

TEST_F(ModuleBase, MidiTimedInThePastIsReportedAndStillSent) {
    FailedCheckCapture capture;
    auto host = makeHost();
    host->open();
    host->run(64);
    const uint64_t at = host->now() + 9;
    // The note is sent 5 samples ahead of the command's clock, which is allowed, so no check
    // fails.
    command(*host, CMD_MIDI_AHEAD, 5, at);
    host->run(64);
    EXPECT_TRUE(capture.checks().empty()) << capture.text();
    // After run(64), now + 9 is at + 64. The module sends at one sample before that, so the
    // past-clock check fails, yet the message still goes out.
    command(*host, CMD_MIDI_PAST, 60, host->now() + 9);
    host->run(64);
    EXPECT_TRUE(capture.reported("sampleclock >= m_module->SampleClock()", "SEPin"))
        << capture.text();
    const auto& midi = host->midiOut();
    ASSERT_EQ(midi.size(), 2u);
    EXPECT_EQ(midi[0].pin, PIN_MIDI_OUT);
    EXPECT_EQ(midi[0].clock, static_cast<uint32_t>(at + 5));
    EXPECT_EQ(midi[0].message, sdk2::packMidi(0x90, 5, 100));
    EXPECT_EQ(midi[1].clock, static_cast<uint32_t>(at + 64 - 1));
    // 0x00643C90 uses the same packing as packMidi(0x90, 60, 100): status in the low byte, then
    // note, then velocity.
    EXPECT_EQ(midi[1].message, 0x00643C90);
}

TEST_F(ModuleBase, MidiEventsReachOnMidiMessageWithClockAndLow16Bits) {
    auto host = makeHost();
    host->open();
    const uint64_t at = host->now() + 17;
    // The second integer 0x7FFF0005 has low 16 bits of 5, which is all the module should see.
    host->queueMidi(PIN_MIDI_IN, at, sdk2::packMidi(0x91, 64, 127), 0x7FFF0005);
    host->run(64);
    const auto midi = reports(*host, REPORT_MIDI);
    ASSERT_EQ(midi.size(), 1u);
    EXPECT_EQ(midi[0].value, 0x007F4091);
    EXPECT_EQ(midi[0].index, 5) << "only the low 16 bits of the second integer";
    EXPECT_EQ(asClock(midi[0].pointer), static_cast<uint32_t>(at));
}

TEST_F(ModuleBase, EventAtTheWrongClockIsReportedAndStillHandled) {
    FailedCheckCapture capture;
    auto host = makeHost();
    host->open();
    host->run(64);
    // Delivered outside a block, the clock is the host's current one; this event claims another.
    sdk2::HostEvent e{host->clock() + 5, sdk2::EVENT_MIDI, sdk2::packMidi(0x80, 1, 2), 0, 2};
    host->record()->event(host->record()->object, &e);
    EXPECT_TRUE(capture.reported("e->time_stamp == SampleClock()", "SEModule_base"))
        << capture.text();
    EXPECT_EQ(reports(*host, REPORT_MIDI).size(), 1u);
}

TEST_F(ModuleBase, DeferredCallEventCallsTheModulesFunction) {
    auto host = makeHost();
    host->open();
    command(*host, CMD_DEFERRED_ENTRY);
    host->run(64);
    const uintptr_t entry = reports(*host, REPORT_DEFERRED_ENTRY).at(0).pointer;
    ASSERT_NE(entry, 0u);
    // Only the first event calls anything. Type 6 is ignored, and a deferred call with a null
    // entry does nothing.
    host->queueEvent(host->now() + 3, sdk2::HostEvent{0, sdk2::EVENT_DEFERRED_CALL, 0, 0,
                                                      static_cast<intptr_t>(entry)});
    host->queueEvent(host->now() + 4, sdk2::HostEvent{0, 6, 0, 0, 0}); // ignored type
    host->queueEvent(host->now() + 5, sdk2::HostEvent{0, sdk2::EVENT_DEFERRED_CALL, 0, 0, 0});
    host->run(64);
    const auto called = reports(*host, REPORT_DEFERRED_CALLED);
    ASSERT_EQ(called.size(), 1u) << "a null entry calls nothing";
    // Events are queued relative to the previous now, so the call lands 3 samples into the block
    // just run.
    EXPECT_EQ(called[0].clock, static_cast<uint32_t>(host->now() - 64 + 3));
}

TEST_F(ModuleBase, CloseRunsCloseThenDestroysTheInstance) {
    auto host = makeHost();
    host->open();
    host->run(64);
    host->clearCalls();
    // Close returns 1 and clears the record, so the instance is gone.
    EXPECT_EQ(host->dispatch(sdk2::DISPATCH_CLOSE), 1);
    EXPECT_EQ(host->record(), nullptr);
    std::vector<int32_t> order;
    for (const auto& c : host->calls()) {
        if (c.kind == OlderCall::Kind::HostCall) {
            order.push_back(c.opcode);
        }
    }
    // Calls were cleared just before close, so the only host calls left are the close report
    // followed by the destruction report.
    EXPECT_EQ(order, (std::vector<int32_t>{REPORT_CLOSE, REPORT_DESTROYED}));
}

} // namespace
} // namespace sdk2test
