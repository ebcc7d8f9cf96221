// The processing module of jqpolyglide ("Polyphony_Glide_NoteMod_JQ2010"). It passes the MIDI of
// one channel through, transposed, gives every note a voice number from 1 to Max Polyphony and,
// when more keys are held than that, takes a voice over and sends the note-off for its old note
// itself, so the host never has to steal a voice. The voice of the latest note goes out on a
// list output. From the same notes it drives a glide-reset pitch and a per-note modulation value
// on two sample outputs.
#pragma once

#include "polyglide/PolyglidePinIndex.h"
#include "sdk2/SEModule_base.h"

#include <cstdint>

namespace polyglide {

enum GlideMode : int16_t {
    GLIDE_OFF = 0,
    GLIDE_CHORD = 1, // restart from the first note of a chord
    GLIDE_NOTE = 2,  // no note-on action of its own
    GLIDE_NOTE2 = 3, // restart from the previous note
};

class Module : public sdk2::SEModule_base {
public:
    Module(sdk2::HostCallback callback, intptr_t hostHandle);

    void open() override;
    bool getPinProperties(int32_t index, sdk2::SEPinProperties* properties) override;
    void onPinStatusChanged(sdk2::SEPin* pin) override;
    void onMidiMessage(uint32_t sampleClock, int32_t message, int16_t value) override;

    // Process functions: the main one writes both sample outputs and counts down to sleep; the
    // sleep one only keeps telling the host that the outputs are steady.
    void subProcess(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessSleep(int32_t bufferOffset, int32_t sampleFrames);

private:
    void* pinVariable(int32_t index); // the variable the host writes for a pin, or null

    // --- MIDI and voices ---------------------------------------------------------------------
    void onNoteOn(uint32_t clock, int32_t message, int32_t note);
    void onNoteOff(uint32_t clock, int32_t message, int32_t note);
    int32_t chooseVoice();
    void cutNotesOfVoice(uint32_t clock, int32_t voice);
    void retrackAfterRelease(int32_t note);
    void releaseAllTracked(uint32_t clock); // note-offs for every note holding a voice
    void forgetAllNotes();                  // tables cleared, tracking range emptied
    int32_t voiceLimit() const;

    // --- pin reports -------------------------------------------------------------------------
    void onTransposeChanged();
    void onMaxPolyphonyChanged();
    void onPolyphonySwitch();
    void onGlideModeChanged();
    void onPlayReset(sdk2::SEPin* pin);

    // --- glide reset and note modifier ------------------------------------------------------
    void openGlideAndNoteModifier();
    void noteOnModulation(uint32_t clock, int32_t note);
    void restartNoteModifier();
    void updateNoteModifierRange();
    void resetNoteModifier();
    void wakeUp();

    // --- output helpers ----------------------------------------------------------------------
    void sendMidi(uint32_t clock, int32_t message);
    void sendStatus(sdk2::SEPin* pin, uint32_t clock);

    // --- pin variables, in pin order ----------------------------------------------------------
    int16_t maxPolyphony_ = 0;          // 0
    int16_t glideMode_ = 0;             // 1
    int16_t channel_ = 0;               // 3
    int16_t noteModMode_ = 0;           // 4
    float noteModLow_ = 0.0f;           // 5
    float noteModHigh_ = 0.0f;          // 6
    float* playResetBuffer_ = nullptr;  // 7
    int16_t voiceId_ = 0;               // 9
    float* glideResetBuffer_ = nullptr; // 10
    float* noteModFxBuffer_ = nullptr;  // 11
    int16_t polyphonyActive_ = 0;       // 12
    int16_t gateComp_ = 0;              // 13
    int16_t offComp_ = 0;               // 14
    int16_t monoMode_ = 0;              // 15
    int16_t transpose_ = 0;             // 16

    // --- voice allocation ---------------------------------------------------------------------
    static constexpr int32_t kTableSize = 128;
    uint8_t slots_[kTableSize] = {}; // entry v is v while voice v is busy, 0 while free
    uint8_t notes_[kTableSize] = {}; // voice holding each (transposed) note, 0 for none
    int32_t voicePointer_ = 0;
    int32_t lowest_ = 128;
    int32_t highest_ = 0;
    int32_t heldKeys_ = 0;
    uint32_t lastNoteOnTime_ = 0;
    int16_t polyphonyOn_ = 0; // Polyphony Active while Mono Mode is Off, else 0
    int16_t previousPolyphonyOn_ = 0;
    int16_t appliedMaxPolyphony_ = 0;
    int16_t previousTranspose_ = -1000; // -1000: never reported yet
    int32_t sleepCountdown_ = 0;
    int32_t sleepReload_ = 0;
    sdk2::SEPin* midiNotesPin_ = nullptr;
    sdk2::SEPin* voiceIdPin_ = nullptr;

    // --- glide reset and note modifier ------------------------------------------------------
    sdk2::SEPin* glideResetPin_ = nullptr;
    sdk2::SEPin* noteModFxPin_ = nullptr;
    float glideValue_ = 0.5f;
    int32_t lastNote_ = 69;
    float modulationValue_ = 0.0f;
    bool noteModFxConnected_ = false;
    int32_t stepCount_ = 0; // 0 off, -1 random, 1..7 levels - 1
    float stepSize_ = 1.0f;
    int32_t counter_ = 1000; // 1000: the sequence was restarted
    int32_t direction_ = 1;
    float offset_ = 0.0f;
    float scale_ = 0.0f;
};

} // namespace polyglide
