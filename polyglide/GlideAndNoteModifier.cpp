// The two sample outputs: the glide-reset pitch and the per-note modulation value. Both hold
// steady between note-ons; the main process function copies them into their buffers.
#include "polyglide/PolyglideModule.h"
#include "polyglide/SharedRandom.h"

namespace polyglide {

using namespace sdk2;

namespace {

struct NoteModifierMode {
    int32_t stepCount; // 0 off, -1 random, else levels - 1
    float stepSize;    // 1 / stepCount
};

// By "NoteMod Mode": Off, Rnd, 2+ ... 8+ (cycling up), 3+- ... 8+- (up and down).
constexpr NoteModifierMode kModes[] = {
    {0, 0.0f},        {-1, 1.0f}, {1, 1.0f},        {2, 0.5f},        {3, 1.0f / 3.0f},
    {4, 0.25f},       {5, 0.2f},  {6, 1.0f / 6.0f}, {7, 1.0f / 7.0f}, {2, 0.5f},
    {3, 1.0f / 3.0f}, {4, 0.25f}, {5, 0.2f},        {6, 1.0f / 6.0f}, {7, 1.0f / 7.0f},
};
constexpr int32_t kModeCount = static_cast<int32_t>(sizeof kModes / sizeof kModes[0]);
constexpr int32_t kLastCyclingMode = 8; // modes above run up and down
constexpr int32_t kRestarted = 1000;    // counter value: the next note-on starts at level 0
constexpr float kTenth = 0.1f;          // one unit of the bounds on the output scale

// 0.1 per octave, note 69 at 0.5.
float pitchOf(int32_t note) {
    return static_cast<float>((note - 9) * (1.0 / 120.0));
}

} // namespace

void Module::openGlideAndNoteModifier() {
    glideResetPin_ = getPin(PIN_GLIDE_RESET);
    noteModFxPin_ = getPin(PIN_NEW_NOTE_MODFX);
    noteModFxConnected_ = noteModFxPin_ != nullptr && noteModFxPin_->isConnected();
    mixRandomWithClockOnce();
    counter_ = kRestarted;
    modulationValue_ = 0.0f;
    lastNote_ = 69;
    glideValue_ = 0.5f;
}

// The note-on work of both outputs, at the note-on's own clock (before the voice allocation moves
// it later). Counts the held key too.
void Module::noteOnModulation(uint32_t clock, int32_t note) {
    if (stepCount_ != 0 && noteModFxConnected_) {
        float x = 0.0f;
        if (stepCount_ == -1) {
            x = drawRandomFraction();
        } else {
            counter_ += direction_;
            if (counter_ == 0) {
                direction_ = -direction_;
            }
            if (counter_ == stepCount_ && noteModMode_ > kLastCyclingMode) {
                direction_ = -direction_;
            }
            if (counter_ > stepCount_) {
                counter_ = 0;
            }
            x = static_cast<float>(counter_);
        }
        modulationValue_ = x * scale_ + offset_;
        sendStatus(noteModFxPin_, clock);
        wakeUp();
    }

    heldKeys_ += 1;

    bool glideChanged = false;
    if (glideMode_ == GLIDE_CHORD) {
        if (heldKeys_ == 1) { // the first key of a chord sets where the glide starts
            glideValue_ = pitchOf(note);
            glideChanged = true;
        }
    } else if (glideMode_ == GLIDE_NOTE2) {
        glideValue_ = pitchOf(lastNote_);
        glideChanged = true;
    }
    if (glideChanged) {
        wakeUp();
        sendStatus(glideResetPin_, clock);
    }
    lastNote_ = note;
}

void Module::restartNoteModifier() {
    direction_ = 1;
    if (noteModMode_ == 0) {
        stepCount_ = 0;
        if (noteModFxConnected_) {
            modulationValue_ = 0.0f;
            sendStatus(noteModFxPin_, SampleClock());
            setProcessFunction<&Module::subProcess>();
        }
    } else if (noteModMode_ > 0 && noteModMode_ < kModeCount) {
        stepCount_ = kModes[noteModMode_].stepCount;
        stepSize_ = kModes[noteModMode_].stepSize;
    }
    counter_ = kRestarted;
    updateNoteModifierRange();
}

void Module::updateNoteModifierRange() {
    offset_ = noteModLow_ * kTenth;
    scale_ = (noteModHigh_ - noteModLow_) * kTenth * stepSize_;
}

// Polyphony switched off or Mono Mode on: the sequence starts again, rising, from its low level.
void Module::resetNoteModifier() {
    counter_ = kRestarted;
    direction_ = 1;
    if (noteModFxConnected_) {
        modulationValue_ = 0.0f;
        sendStatus(noteModFxPin_, SampleClock());
        setProcessFunction<&Module::subProcess>();
    }
}

void Module::onGlideModeChanged() {
    if (glideMode_ == GLIDE_OFF || glideMode_ == GLIDE_NOTE) {
        glideValue_ = 0.5f;
        setProcessFunction<&Module::subProcess>();
        sendStatus(glideResetPin_, SampleClock());
    }
}

void Module::wakeUp() {
    sleepCountdown_ = sleepReload_;
    setProcessFunction<&Module::subProcess>();
}

} // namespace polyglide
