/*
 * The older-interface test module reports each framework call to the host under a private opcode
 * from TestPlugin2Protocol.h. getPinProperties describes nine entries, and description 1 gets no
 * pin, so pin and description indices differ from there on. open installs processCopy as the first
 * process function. Control-change MIDI messages on "MIDI In" are routed through runCommand, which
 * can switch between processCopy and processNegate, report pins and values, send MIDI, or set
 * flags. The verbose and sleep flags are read by reportProcess at the next process call.
 */
#include "tests/support/testplugin2/TestModule.h"

namespace testplugin2 {

using namespace sdk2;

TestModule::~TestModule() {
    callHost(REPORT_DESTROYED);
}

void TestModule::open() {
    // The base open runs first, so the block size and sample rate reported next are the ones it
    // set up.
    SEModule_base::open();
    callHost(REPORT_OPEN, 0, getBlockSize(), nullptr, getSampleRate());
    setProcessFunction<&TestModule::processCopy>();
}

void TestModule::close() {
    callHost(REPORT_CLOSE);
}

bool TestModule::getPinProperties(int32_t index, SEPinProperties* p) {
    switch (index) {
    case 0:
        *p = SEPinProperties{&sampleIn_, DR_IN, DT_FSAMPLE, "Sample In", "2.5", nullptr, 0, 0};
        return true;
    // Has a variable and IO_UI_COMMUNICATION but yields no pin; later descriptions shift down one
    // pin index.
    case DESCRIPTION_GUI_ONLY:
        *p = SEPinProperties{&guiOnly_, DR_IN,   DT_FLOAT32,          "GUI Only",
                             nullptr,   nullptr, IO_UI_COMMUNICATION, 0};
        return true;
    case DESCRIPTION_LIST_IN:
        // Leaves the flags field alone: it keeps what the record held.
        p->variable = &listIn_;
        p->direction = DR_IN;
        p->datatype = DT_LIST16;
        p->name = "List In";
        p->defaultValue = "1";
        p->extra = "OFF,ON,AUTO=5,LATER";
        return true;
    case 3:
        *p = SEPinProperties{nullptr, DR_IN, DT_MIDI_STREAM, "MIDI In", nullptr, nullptr, 0, 0};
        return true;
    case 4:
        *p = SEPinProperties{nullptr, DR_OUT, DT_MIDI_STREAM, "MIDI Out", nullptr, nullptr, 0, 0};
        return true;
    case 5:
        *p = SEPinProperties{&sampleOut_, DR_OUT, DT_FSAMPLE, "Sample Out", nullptr, nullptr, 0, 0};
        return true;
    case 6:
        *p = SEPinProperties{&guiAndDsp_,
                             DR_IN,
                             DT_FLOAT32,
                             "GUI And DSP",
                             "0.5",
                             nullptr,
                             IO_UI_COMMUNICATION | IO_UI_WITH_DSP_PIN,
                             0};
        return true;
    case 7:
        *p = SEPinProperties{&boolIn_, DR_IN, DT_BOOL8, "Bool In", "0", nullptr, 0, 0};
        return true;
    case 8:
        *p = SEPinProperties{nullptr, DR_IN,   DT_FSAMPLE,        "Spare",
                             nullptr, nullptr, IO_DUPLICATE_LAST, 0};
        return true;
    // An index past 8 ends the description list.
    default:
        return false;
    }
}

void TestModule::onPinStatusChanged(SEPin* pin) {
    callHost(REPORT_STATUS_CHANGED, pin->getIndex(), pin->getStatus());
}

void TestModule::onMidiMessage(uint32_t sampleClock, int32_t message, int16_t value) {
    // A message whose status is 0xB0 is a command: controller picks the command, value is its
    // argument; everything else is reported.
    if (midiStatus(message) == 0xB0) {
        runCommand(midiData1(message), midiData2(message), sampleClock);
        return;
    }
    callHost(REPORT_MIDI, value, message,
             reinterpret_cast<void*>(static_cast<uintptr_t>(sampleClock)));
}

void TestModule::runCommand(uint8_t command, uint8_t argument, uint32_t sampleClock) {
    switch (command) {
    case CMD_SELECT_PROCESS:
        if (argument == 0) {
            setProcessFunction<&TestModule::processCopy>();
        } else {
            setProcessFunction<&TestModule::processNegate>();
        }
        break;
    case CMD_REPORT_PIN:
        reportPin(argument);
        break;
    case CMD_GET_VALUE: {
        SEPin* pin = getPin(argument);
        // A missing pin reports -1.0 as the value.
        callHost(REPORT_VALUE, argument, 0, nullptr, pin ? pin->getValue() : -1.0f);
        break;
    }
    case CMD_MIDI_PAST:
        if (SEPin* out = getPin(PIN_MIDI_OUT)) {
            // One sample before the current clock, for checking how the framework treats a past
            // timestamp.
            out->sendMidi(sampleClock - 1, packMidi(0x90, argument, 100));
        }
        break;
    case CMD_MIDI_AHEAD:
        if (SEPin* out = getPin(PIN_MIDI_OUT)) {
            // For example, at clock 1000 with argument 5, note 5 at velocity 100 is sent at clock
            // 1005.
            out->sendMidi(sampleClock + argument, packMidi(0x90, argument, 100));
        }
        break;
    case CMD_DEFERRED_ENTRY:
        callHost(REPORT_DEFERRED_ENTRY, 0, 0,
                 reinterpret_cast<void*>(deferredEntry<&TestModule::onDeferred>()));
        break;
    case CMD_PROCESS_REF:
        // The const_cast only lets the address travel through callHost's void* parameter.
        callHost(REPORT_PROCESS_REF, 0, 0, const_cast<ProcessFunctionRef*>(&processFunction()));
        break;
    case CMD_VERBOSE:
        verbose_ = argument != 0;
        break;
    case CMD_SLEEP:
        sleepNext_ = true;
        break;
    // Unknown commands are ignored.
    default:
        break;
    }
}

void TestModule::reportPin(int32_t index) {
    SEPin* pin = getPin(index);
    if (pin == nullptr) {
        // -1 in the value field marks an index that has no pin.
        callHost(REPORT_PIN, index, -1);
        return;
    }
    callHost(REPORT_PIN, index, pin->getDatatype(), pin->getVariableAddress());
    callHost(REPORT_PIN_STATUS, index, pin->getStatus());
    // A sample pin's variable holds a float* (as &sampleIn_ does), so it is read as float** to
    // report the buffer itself.
    if (pin->getDatatype() == DT_FSAMPLE && pin->getVariableAddress() != nullptr) {
        callHost(REPORT_PIN_BUFFER, index, 0, *static_cast<float**>(pin->getVariableAddress()));
    }
}

void TestModule::reportProcess(int32_t bufferOffset, int32_t sampleFrames) {
    if (sleepNext_) {
        // Cleared before the host call, so only one process call sleeps per CMD_SLEEP.
        sleepNext_ = false;
        callHost(HOST_SLEEP);
    }
    if (verbose_) {
        // The input sample at bufferOffset is sent as the extra value, along with the current
        // sample clock.
        callHost(REPORT_PROCESS, bufferOffset, sampleFrames,
                 reinterpret_cast<void*>(static_cast<uintptr_t>(SampleClock())),
                 sampleIn_[bufferOffset]);
    }
}

void TestModule::processCopy(int32_t bufferOffset, int32_t sampleFrames) {
    if (sampleIn_ == nullptr || sampleOut_ == nullptr) {
        return; // the host gave the sample pins no buffers (it reported no pins)
    }
    reportProcess(bufferOffset, sampleFrames);
    // Covers [bufferOffset, bufferOffset + sampleFrames); for example, offset 16 with 8 frames
    // copies indices 16 to 23.
    for (int32_t i = bufferOffset; i < bufferOffset + sampleFrames; ++i) {
        sampleOut_[i] = sampleIn_[i];
    }
}

void TestModule::processNegate(int32_t bufferOffset, int32_t sampleFrames) {
    if (sampleIn_ == nullptr || sampleOut_ == nullptr) {
        return; // the host gave the sample pins no buffers (it reported no pins)
    }
    reportProcess(bufferOffset, sampleFrames);
    for (int32_t i = bufferOffset; i < bufferOffset + sampleFrames; ++i) {
        sampleOut_[i] = -sampleIn_[i];
    }
}

void TestModule::onDeferred() {
    callHost(REPORT_DEFERRED_CALLED);
}

void TestModule::onNotify8() {
    callHost(REPORT_NOTIFY_8);
}
void TestModule::onNotify8Index(int32_t index) {
    callHost(REPORT_NOTIFY_8_INDEX, index);
}
void TestModule::onCall12(int32_t value, int32_t index, void* pointer) {
    // callHost takes index before value, so onCall12's first two arguments are passed in swapped
    // order.
    callHost(REPORT_CALL_12, index, value, pointer);
}

} // namespace testplugin2
