// "Test Recorder": a processing module that reports every renderer and hook call through the
// host (see Probe.h) and carries out commands, so tests can watch the framework from outside.
#include "sdk3/MpBase.h"
#include "sdk3/MpFactory.h"
#include "tests/support/testplugin3/Probe.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace testplugin3 {
namespace {

// Binds its ten pins in Pin order and starts with renderMain. AfterPinUpdates reports its state,
// then carries out any Command, so each probe shows values from before the command.
class TestRecorder : public mp::MpBase {
public:
    explicit TestRecorder(mp::IMpUnknown* host) : MpBase(host) {
        valueA_.Register(this, PIN_VALUE_A);
        // Value B alone gets a handler, so PROBE_HANDLER shows when the framework calls a handler
        // compared with AfterPinUpdates.
        valueB_.Register(this, PIN_VALUE_B, &TestRecorder::onValueB);
        text_.Register(this, PIN_TEXT);
        choice_.Register(this, PIN_CHOICE);
        signalA_.Register(this, PIN_SIGNAL_A);
        signalB_.Register(this, PIN_SIGNAL_B);
        command_.Register(this, PIN_COMMAND);
        out_.Register(this, PIN_OUT);
        intOut_.Register(this, PIN_INT_OUT);
        textOut_.Register(this, PIN_TEXT_OUT);
        SetRenderer(&TestRecorder::renderMain);
    }

    void AfterPinUpdates() override {
        float sample = 0.0f;
        if (signalA_.Buffer() != nullptr) {
            // SampleAt is only read when Signal A has a buffer; otherwise 0.0 is reported.
            sample = signalA_.SampleAt();
        }
        int32_t sampleBits = 0;
        // The float's bits are copied into an int32 field, since every probe field is int32.
        std::memcpy(&sampleBits, &sample, sizeof sampleBits);
        probe(PROBE_AFTER,
              {getBlockPosition(), updatedMask(), streamingChangedMask(), getStreamingCount(),
               valueA_.Value(), valueB_.Value(), choice_.Value(), sampleBits});
        if (text_.IsUpdated()) {
            const std::u16string& t = text_.Value();
            // Sends the raw UTF-16 code units with no terminator; for example, "ab" becomes 4
            // bytes.
            host->SendPinValue(getBlockPosition(), PROBE_TEXT,
                               static_cast<int32_t>(t.size() * sizeof(char16_t)), t.data());
        }
        if (command_.IsUpdated()) {
            carryOut(command_.Value());
        }
    }

    void OnStartEvent() override {
        probe(PROBE_START, {getBlockPosition(), valueA_.Value(), valueB_.Value(), choice_.Value()});
        // Probed before the base's handling, so the values are as they stood when the start event
        // arrived.
        MpBase::OnStartEvent();
    }

private:
    void onValueB(const mp::MpEventRecord* event) {
        probe(PROBE_HANDLER, {getBlockPosition(), event->type, updatedMask()});
    }

    void carryOut(int32_t what) {
        switch (what) {
        case COMMAND_STOP_OUT:
            out_.SetStreaming(false);
            break;
        case COMMAND_START_OUT:
            out_.SetStreaming(true);
            break;
        case COMMAND_ALTERNATE:
            SetRenderer(&TestRecorder::renderAlternate);
            break;
        case COMMAND_MAIN:
            SetRenderer(&TestRecorder::renderMain);
            break;
        case COMMAND_COPY_A:
            intOut_ = valueA_.Value();
            break;
        case COMMAND_COPY_TEXT:
            textOut_ = text_.Value();
            break;
        case COMMAND_START_IN_RENDERER:
            startInRenderer_ = true;
            break;
        // COMMAND_NONE and unknown values do nothing.
        default:
            break;
        }
    }

    void renderMain(int32_t offset, int32_t count) { render(RENDERER_MAIN, offset, count); }
    void renderAlternate(int32_t offset, int32_t count) {
        render(RENDERER_ALTERNATE, offset, count);
    }
    void render(int32_t renderer, int32_t offset, int32_t count) {
        probe(PROBE_RENDER, {renderer, offset, count});
        if (float* samples = out_.Buffer()) {
            // For example, renderAlternate with offset 8 and count 4 writes 2.0 into samples 8 to
            // 11.
            for (int32_t i = offset; i < offset + count; ++i) {
                samples[i] = static_cast<float>(renderer);
            }
        }
        if (startInRenderer_) {
            // One-shot: Out starts streaming at this call's offset, and later calls leave it
            // alone.
            startInRenderer_ = false;
            out_.SetStreaming(true, offset);
        }
    }

    int32_t updatedMask() const {
        int32_t mask = 0;
        // Only control inputs count; for example, Value A and Command updated gives 1 | 64 = 65.
        mask |= valueA_.IsUpdated() ? bit(PIN_VALUE_A) : 0;
        mask |= valueB_.IsUpdated() ? bit(PIN_VALUE_B) : 0;
        mask |= text_.IsUpdated() ? bit(PIN_TEXT) : 0;
        mask |= choice_.IsUpdated() ? bit(PIN_CHOICE) : 0;
        mask |= command_.IsUpdated() ? bit(PIN_COMMAND) : 0;
        return mask;
    }
    int32_t streamingChangedMask() const {
        // Bits 4 and 5, that is 16 for Signal A and 32 for Signal B.
        return (signalA_.StreamingChanged() ? bit(PIN_SIGNAL_A) : 0) |
               (signalB_.StreamingChanged() ? bit(PIN_SIGNAL_B) : 0);
    }

    void probe(Probe what, std::initializer_list<int32_t> fields) {
        // Copied into a vector for contiguous storage; three fields make a 12-byte probe sent on
        // pin id what.
        const std::vector<int32_t> values(fields);
        host->SendPinValue(getBlockPosition(), what,
                           static_cast<int32_t>(values.size() * sizeof(int32_t)), values.data());
    }

    // The second template argument is 0 for the inputs and 1 for the three outputs.
    mp::MpControlPin<int, 0, mp::PDT_INT> valueA_;
    mp::MpControlPin<int, 0, mp::PDT_INT> valueB_;
    mp::MpControlPin<std::u16string, 0, mp::PDT_TEXT> text_;
    mp::MpControlPin<int, 0, mp::PDT_ENUM> choice_;
    mp::MpAudioPin<0> signalA_;
    mp::MpAudioPin<0> signalB_;
    mp::MpControlPin<int, 0, mp::PDT_INT> command_;
    mp::MpAudioPin<1> out_;
    mp::MpControlPin<int, 1, mp::PDT_INT> intOut_;
    mp::MpControlPin<std::u16string, 1, mp::PDT_TEXT> textOut_;
    bool startInRenderer_ = false;
};

// A module whose constructor fails.
class TestThrower : public mp::MpBase {
public:
    // The thrown std::string lets a test check how construction failure is handled.
    explicit TestThrower(mp::IMpUnknown* host) : MpBase(host) { throw std::string("no module"); }
};

// Registration happens during static initialisation when the library loads; the stored results are
// not otherwise used.
const int32_t registeredRecorder =
    mp::RegisterModule(u"Test Recorder", mp::MP_KIND_PROCESSING, &mp::createModule<TestRecorder>);
const int32_t registeredThrower =
    mp::RegisterModule(u"Test Thrower", mp::MP_KIND_PROCESSING, &mp::createModule<TestThrower>);
// Registered twice for one kind: the second function replaces the first.
const int32_t registeredReplacedFirst =
    mp::RegisterModule(u"Test Replaced", mp::MP_KIND_PROCESSING, &mp::createModule<TestThrower>);
const int32_t registeredReplacedSecond =
    mp::RegisterModule(u"Test Replaced", mp::MP_KIND_PROCESSING, &mp::createModule<TestRecorder>);
// The processing half of "Test Both Kinds"; TestGui.cpp registers the GUI half under the same
// identifier.
const int32_t registeredBothProcessing =
    mp::RegisterModule(u"Test Both Kinds", mp::MP_KIND_PROCESSING, &mp::createModule<TestRecorder>);

} // namespace
} // namespace testplugin3
