// The module's pin descriptions, in pin index order.
#include "polyglide/PolyglideModule.h"

namespace polyglide {

using namespace sdk2;

namespace {

// Set on seven of the list pins below; NoteMod Mode, Gate.Comp, Off.Comp and every pin that is not
// a list carry 0 instead.
constexpr int32_t kHostFlag = IO_HOST_FLAG_4000;

// One row per pin, copied field by field into SEPinProperties by getPinProperties; the variable
// address comes from pinVariable, not from the row.
struct PinDescription {
    int32_t direction;
    int32_t datatype;
    const char* name;
    const char* defaultValue; // null: none
    const char* extra;        // null: none
    int32_t flags;
};

constexpr const char* kVoiceCountList =
    "1=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32";
// The list shows channels 1..16, while the pin's value is 0..15, which onMidiMessage compares with
// the low four bits of each message.
constexpr const char* kChannelList = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
constexpr const char* kNoteModModes = "Off,Rnd,2+,3+,4+,5+,6+,7+,8+,3+-,4+-,5+-,6+-,7+-,8+-";
constexpr const char* kOffCompList =
    "0,1,2,3,4,5,6,7,8,9,10,15=15,25=25,50=50,75=75,100=100,150=150,200=200,250=250";
// Adjacent literals join into one list. onMidiMessage adds transpose_ to each incoming note number
// and drops notes pushed outside 0..127.
constexpr const char* kTransposeList =
    "-48=-48,-47,-46,-45,-44,-43,-42,-41,-40,-39,-38,-37,-36,-35,-34,-33,-32,-31,-30,-29,-28,"
    "-27,-26,-25,-24,-23,-22,-21,-20,-19,-18,-17,-16,-15,-14,-13,-12,-11,-10,-9,-8,-7,-6,-5,-4,"
    "-3,-2,-1,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,"
    "30,31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48";

// Indexed directly by the Pin value, so rows must stay in the enum's order. A row out of place
// would give a pin another pin's name and type, while pinVariable still returns the variable of
// its own index.
constexpr PinDescription kPins[PIN_COUNT] = {
    /* 0 */ {DR_IN, DT_LIST16, "Max Polyphony", "8", kVoiceCountList, kHostFlag},
    /* 1 */ {DR_IN, DT_LIST16, "Glide Mode", "0", "OFF,Chord,Note,Note2", kHostFlag},
    /* 2 */ {DR_IN, DT_MIDI_STREAM, "MIDI In", nullptr, nullptr, 0},
    /* 3 */ {DR_IN, DT_LIST16, "Channel1 (1-16)", "0", kChannelList, kHostFlag},
    /* 4 */ {DR_IN, DT_LIST16, "NoteMod Mode", "0", kNoteModModes, 0},
    /* 5 */ {DR_IN, DT_FLOAT32, "NoteMod Low", "0", nullptr, 0},
    /* 6 */ {DR_IN, DT_FLOAT32, "NoteMod High", "10", nullptr, 0},
    /* 7 */ {DR_IN, DT_FSAMPLE, "NoteMod Play Reset", nullptr, nullptr, 0},
    /* 8 */ {DR_OUT, DT_MIDI_STREAM, "MIDI Notes", nullptr, nullptr, 0},
    /* 9 */ {DR_OUT, DT_LIST16, "Voice ID (index)", nullptr, nullptr, kHostFlag},
    /* 10 */ {DR_OUT, DT_FSAMPLE, "Glide_Reset", nullptr, nullptr, 0},
    /* 11 */ {DR_OUT, DT_FSAMPLE, "New Note ModFX", nullptr, nullptr, 0},
    /* 12 */ {DR_IN, DT_LIST16, "Polyphony Active", "0", "OFF,ON", kHostFlag},
    /* 13 */ {DR_IN, DT_LIST16, "Gate.Comp", "3", "0,1,2,3", 0},
    /* 14 */ {DR_IN, DT_LIST16, "Off.Comp", "25", kOffCompList, 0},
    /* 15 */ {DR_IN, DT_LIST16, "Midi_to_CV: Mono Mode", "0", "On=1,Off=0", kHostFlag},
    /* 16 */ {DR_IN, DT_LIST16, "Transpose (+/-48)", "0", kTransposeList, kHostFlag},
};

} // namespace

// Maps a pin index to the member that the pin's value lives in. For the sample pins that member is
// a buffer pointer; subProcess checks the two output buffers for null before filling them.
void* Module::pinVariable(int32_t index) {
    switch (index) {
    case PIN_MAX_POLYPHONY:
        return &maxPolyphony_;
    case PIN_GLIDE_MODE:
        return &glideMode_;
    case PIN_CHANNEL:
        return &channel_;
    case PIN_NOTEMOD_MODE:
        return &noteModMode_;
    case PIN_NOTEMOD_LOW:
        return &noteModLow_;
    case PIN_NOTEMOD_HIGH:
        return &noteModHigh_;
    case PIN_NOTEMOD_PLAY_RESET:
        return &playResetBuffer_;
    case PIN_VOICE_ID:
        return &voiceId_;
    case PIN_GLIDE_RESET:
        return &glideResetBuffer_;
    case PIN_NEW_NOTE_MODFX:
        return &noteModFxBuffer_;
    case PIN_POLYPHONY_ACTIVE:
        return &polyphonyActive_;
    case PIN_GATE_COMP:
        return &gateComp_;
    case PIN_OFF_COMP:
        return &offComp_;
    case PIN_MONO_MODE:
        return &monoMode_;
    case PIN_TRANSPOSE:
        return &transpose_;
    default:
        return nullptr; // the two MIDI pins carry no variable
    }
}

bool Module::getPinProperties(int32_t index, SEPinProperties* properties) {
    // Indices outside 0..PIN_COUNT-1 and a null properties pointer return false without writing
    // anything.
    if (index < 0 || index >= PIN_COUNT || properties == nullptr) {
        return false;
    }
    const PinDescription& pin = kPins[index];
    properties->variable = pinVariable(index);
    properties->direction = pin.direction;
    properties->datatype = pin.datatype;
    properties->name = pin.name;
    properties->defaultValue = pin.defaultValue;
    properties->extra = pin.extra;
    properties->flags = pin.flags;
    return true;
}

} // namespace polyglide
