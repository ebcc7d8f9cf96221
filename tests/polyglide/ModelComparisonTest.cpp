// Random scripts of MIDI and pin changes, played through the built module and then replayed, call
// by call as the host made them, through a small model of the polyphony control written from its
// description: every MIDI message, status report (pin, clock, and the voice number at the time),
// process-function change and may-sleep request, in the order sent, and every sample of both
// sample outputs must agree.
#include "tests/polyglide/PolyglideFixture.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>

namespace polyglidetest {
namespace {

// One thing the module tells the host: a MIDI message (opcode 4, pin 8), a status report (opcode
// 0), a new process function (opcode 22) or a may-sleep request (opcode 10; these two carry the
// clock of the call).
struct Sent {
    // The host opcode this entry stands for. The pin is the pin index for MIDI and status entries
    // and 0 for the others.
    int32_t opcode;
    int32_t pin;
    // The sample clock the message is sent for. For MIDI and status entries it can lie after the
    // clock of the call that caused it, as with gate and off compensation.
    uint32_t clock;
    int64_t value; // MIDI: the packed message; "Voice ID (index)": the voice; others: 0
    bool operator==(const Sent&) const = default;
};
// Lets the test print the entries that differ when the two sequences fail to match, with the value
// in hex.
std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << "{op " << s.opcode << " pin " << s.pin << " @" << s.clock << " " << std::hex
               << s.value << std::dec << "}";
}

// An independent model of the polyphony control, written from its rules (voice assignment, note
// stealing, glide reset, note modifier, sleep countdown) rather than from its code, with the
// random note-modifier mode left out.
class Model {
public:
    // The outputs get one slot per sample of the run. reload_ is one sample longer than a block,
    // so an unchanged module sleeps in its second full block: with block 16, 17 - 16 leaves 1, and
    // the next block takes it to -15.
    Model(const Settings& s, bool connected, size_t samples)
        : connected_(connected), reload_(s.blockSize + 1), glideOut_(samples, 0.0f),
          modulationOut_(samples, 0.0f), written_(samples, false) {
        pins_[PIN_MAX_POLYPHONY] = s.maxPolyphony;
        pins_[PIN_GLIDE_MODE] = s.glideMode;
        pins_[PIN_CHANNEL] = s.channel;
        pins_[PIN_NOTEMOD_MODE] = s.noteModMode;
        low_ = s.noteModLow;
        high_ = s.noteModHigh;
        pins_[PIN_POLYPHONY_ACTIVE] = s.polyphonyActive;
        pins_[PIN_GATE_COMP] = s.gateComp;
        pins_[PIN_OFF_COMP] = s.offComp;
        pins_[PIN_MONO_MODE] = s.monoMode;
        pins_[PIN_TRANSPOSE] = s.transpose;
    }

    // main_ starts false, so open sends the first process-function change, then reports voice 0.
    void open(uint32_t clock) {
        now_ = clock;
        countdown_ = reload_;
        selectMain(true);
        status(PIN_VOICE_ID, clock);
    }

    // k is the number of samples in the block starting at clock. While main, blocks use up the
    // countdown, and the block that reaches zero switches to the idle function and asks for sleep.
    // Every block run while idle asks for sleep again.
    void process(uint32_t clock, int32_t k) {
        now_ = clock;
        if (main_) {
            countdown_ -= k;
            if (countdown_ <= 0) {
                selectMain(false);
                sent_.push_back({sdk2::HOST_SLEEP, 0, now_, 0});
            }
        } else {
            sent_.push_back({sdk2::HOST_SLEEP, 0, now_, 0});
        }
        // A sleeping module's outputs hold their last values.
        for (int32_t i = 0; i < k; ++i) {
            glideOut_.at(clock + static_cast<uint32_t>(i)) = glide_;
            modulationOut_.at(clock + static_cast<uint32_t>(i)) = modulation_;
            written_.at(clock + static_cast<uint32_t>(i)) = true;
        }
    }

    // Low, High and Play Reset keep their fractional value. Every other pin is truncated to
    // int16_t, so 2.7 becomes 2.
    void setPin(int32_t pin, double value, uint32_t clock) {
        now_ = clock;
        if (pin == PIN_NOTEMOD_LOW) {
            low_ = static_cast<float>(value);
        } else if (pin == PIN_NOTEMOD_HIGH) {
            high_ = static_cast<float>(value);
        } else if (pin == PIN_NOTEMOD_PLAY_RESET) {
            playReset_ = static_cast<float>(value);
        } else {
            pins_[pin] = static_cast<int16_t>(value);
        }
        pinChanged(pin, clock);
    }

    // m packs the status in the low byte, data1 in the next byte and data2 in the third, as
    // noteOffOf shows.
    void midi(uint32_t t, int32_t m) {
        now_ = t;
        const int32_t s = m & 0xF0;
        if (s == 0xF0) {
            return;
        }
        int32_t n = 0;
        // Note statuses are transposed. data1 is cleared here and written back with the shifted
        // note only after the checks, so a note shifted to 130 is dropped rather than wrapped.
        if (s <= 0x90) {
            n = ((m >> 8) & 0x7F) + pins_[PIN_TRANSPOSE];
            m &= ~0xFF00;
        }
        if ((m & 0x0F) != pins_[PIN_CHANNEL]) {
            return;
        }
        // Other channel messages pass through unchanged. Control changes 123 and 120 also forget
        // every voice and note without sending note-offs.
        if (s > 0x90) {
            send(t, m);
            const int32_t cc = (m >> 8) & 0x7F;
            if (s == 0xB0 && (cc == 123 || cc == 120)) {
                clearTables();
                held_ = 0;
            }
            return;
        }
        if (n < 0 || n > 127) {
            return;
        }
        m |= n << 8;
        const int32_t velocity = (m >> 16) & 0x7F;
        // A note-on with velocity 0 is handled as a note-off.
        if (s == 0x80 || (s == 0x90 && velocity == 0)) {
            noteOff(t, m, n);
        } else if (s == 0x90) {
            noteOn(t, m, n);
        }
    }

    const std::vector<Sent>& sent() const { return sent_; }
    // Samples without a process call (the host let the module sleep) hold the last ones.
    void holdUnwritten() {
        for (size_t t = 1; t < written_.size(); ++t) {
            if (!written_[t]) {
                glideOut_[t] = glideOut_[t - 1];
                modulationOut_[t] = modulationOut_[t - 1];
            }
        }
    }
    const std::vector<float>& glideOut() const { return glideOut_; }
    const std::vector<float>& modulationOut() const { return modulationOut_; }

private:
    void noteOn(uint32_t t, int32_t m, int32_t n) {
        // Each note-on steps the note modifier, then applies glide, then moves its clock, then
        // picks a voice and steals from it, and finally sends the note and reports the voice.
        if (stepCount_ != 0 && connected_) {
            // Worked for mode 9 (count 2): counter_ starts at 1000, so the first note wraps it to
            // 0. Then it goes 1, then 2, which flips direction because the mode is above 8, then
            // 1, then 0, which flips it back. Mode 3 has no turn at 2, so 3 wraps to 0, giving 0,
            // 1, 2, 0.
            counter_ += direction_;
            if (counter_ == 0) {
                direction_ = -direction_;
            }
            if (counter_ == stepCount_ && pins_[PIN_NOTEMOD_MODE] > 8) {
                direction_ = -direction_;
            }
            if (counter_ > stepCount_) {
                counter_ = 0;
            }
            // With Low 0, High 10 and step size 0.5, levels 0, 1 and 2 give 0, 0.5 and 1.0.
            modulation_ = static_cast<float>(counter_) * scale_ + offset_;
            status(PIN_NEW_NOTE_MODFX, t);
            countdown_ = reload_;
            selectMain(true);
        }
        held_ += 1;
        // Glide mode 1 jumps to the pitch of the first held note only. Mode 3 jumps on every
        // note-on to the previous note's pitch, which is 0.5 for the first note since lastNote_
        // starts at 69.
        if ((pins_[PIN_GLIDE_MODE] == 1 && held_ == 1) || pins_[PIN_GLIDE_MODE] == 3) {
            glide_ = pitch(pins_[PIN_GLIDE_MODE] == 1 ? n : lastNote_);
            countdown_ = reload_;
            selectMain(true);
            status(PIN_GLIDE_RESET, t);
        }
        lastNote_ = n;

        // A note-on at or before the last one moves one sample past it, so two at clock 100 go out
        // at 100 and 101. A note-on at clock 0 goes to 1, because lastNoteOn_ starts at 0.
        if (lastNoteOn_ >= t) {
            lastNoteOn_ += 1;
            t = lastNoteOn_;
        } else {
            lastNoteOn_ = t;
        }
        const int32_t max = pins_[PIN_MAX_POLYPHONY];
        // Round robin: the pointer moves to the next voice and wraps after max. If that voice is
        // busy, the lowest free voice is taken; with none free, the pointer's voice is stolen.
        // With max 2 and voices 1 and 2 held, a third note steals voice 1.
        pointer_ += 1;
        if (pointer_ > max) {
            pointer_ = 1;
        }
        int32_t v = 0;
        if (slots_[pointer_] == 0) {
            v = pointer_;
        } else {
            for (int32_t i = 1; i <= max && v == 0; ++i) {
                if (slots_[i] == 0) {
                    v = i;
                    pointer_ = i;
                }
            }
            if (v == 0) {
                v = pointer_;
            }
        }
        voice_ = v;
        slots_[v] = v;
        // While polyphony is in effect, any note still on the chosen voice is turned off first.
        // Only notes between the lowest and highest bounds are scanned.
        if (effective_ != 0) {
            lowest_ = std::min(lowest_, n);
            highest_ = std::max(highest_, n);
            for (int32_t i = lowest_; i <= highest_; ++i) {
                if (notes_[i] == v) {
                    send(t, noteOffOf(i));
                    notes_[i] = 0;
                }
            }
        }
        notes_[n] = v;
        send(t, m);
        status(PIN_VOICE_ID, t + static_cast<uint32_t>(pins_[PIN_GATE_COMP]));
    }

    void noteOff(uint32_t t, int32_t m, int32_t n) {
        // held_ drops even for a note that has no voice, but never below 0.
        held_ = std::max(held_ - 1, 0);
        const int32_t v = notes_[n];
        // Notes without a voice (never assigned, cleared or stolen) send nothing.
        if (v == 0) {
            return;
        }
        slots_[v] = 0;
        notes_[n] = 0;
        // A note-off at or before the last note-on is moved to that note-on's clock plus the off
        // compensation.
        if (lastNoteOn_ >= t) {
            t = lastNoteOn_ + static_cast<uint32_t>(pins_[PIN_OFF_COMP]);
        }
        send(t, m);
        if (effective_ != 0) {
            // The bounds narrow only when the released note was one of them. If no note is left,
            // they keep their old values.
            if (n == lowest_) {
                for (int32_t i = lowest_; i <= highest_; ++i) {
                    if (notes_[i] != 0) {
                        lowest_ = i;
                        break;
                    }
                }
            }
            if (n == highest_) {
                for (int32_t i = highest_; i >= lowest_; --i) {
                    if (notes_[i] != 0) {
                        highest_ = i;
                        break;
                    }
                }
            }
        }
    }

    void pinChanged(int32_t pin, uint32_t clock) {
        // Every pin change restarts the countdown but selects no function by itself.
        countdown_ = reload_;
        switch (pin) {
        case PIN_TRANSPOSE:
            // previousTranspose_ starts at -1000, so the first report only records the value. Each
            // later, different value sends control change 123 on the channel, with status 0xB0 and
            // data1 0x7B packed in.
            if (pins_[PIN_TRANSPOSE] != previousTranspose_) {
                if (previousTranspose_ != -1000) {
                    send(clock, pins_[PIN_CHANNEL] + 0x7BB0);
                }
                previousTranspose_ = pins_[PIN_TRANSPOSE];
            }
            break;
        case PIN_GLIDE_MODE:
            // Glide modes 0 and 2 reset the glide output to 0.5 and report it. Every glide-mode
            // change also goes through the max-polyphony rule.
            if (pins_[PIN_GLIDE_MODE] == 0 || pins_[PIN_GLIDE_MODE] == 2) {
                glide_ = 0.5f;
                selectMain(true);
                status(PIN_GLIDE_RESET, clock);
            }
            maxPolyphonyRule(clock);
            break;
        case PIN_MAX_POLYPHONY:
            maxPolyphonyRule(clock);
            break;
        case PIN_POLYPHONY_ACTIVE:
        case PIN_MONO_MODE:
            effective_ = pins_[PIN_POLYPHONY_ACTIVE];
            // Polyphony is in effect only while mono mode is off and the active switch is on.
            // Coming into effect from off releases every tracked note and resets the note-on
            // clock.
            if (pins_[PIN_MONO_MODE] == 0 && pins_[PIN_POLYPHONY_ACTIVE] != 0) {
                if (previousEffective_ == 0) {
                    releaseAll(clock);
                    lastNoteOn_ = 0;
                }
                previousEffective_ = effective_;
            } else {
                // Otherwise the modifier will restart rising from its first level, the value
                // resets to 0 if the output is connected, and voice 0 is reported.
                effective_ = 0;
                counter_ = 1000;
                direction_ = 1;
                if (connected_) {
                    modulation_ = 0.0f;
                    status(PIN_NEW_NOTE_MODFX, clock);
                    selectMain(true);
                }
                voice_ = 0;
                status(PIN_VOICE_ID, clock);
                previousEffective_ = 0;
            }
            break;
        case PIN_NOTEMOD_MODE:
            restart(clock);
            break;
        case PIN_NOTEMOD_LOW:
        case PIN_NOTEMOD_HIGH:
            range();
            break;
        case PIN_NOTEMOD_PLAY_RESET:
            // Only a value above 0 restarts the sequence; 0 or a negative value leaves it running.
            if (playReset_ > 0.0f) {
                restart(clock);
            }
            break;
        default:
            break;
        }
    }

    void maxPolyphonyRule(uint32_t clock) {
        // appliedMaxPolyphony_ starts at 0, so the first check while polyphony is in effect
        // releases every note. Later checks do so only when the value changed.
        if (pins_[PIN_MONO_MODE] == 0 && effective_ != 0 &&
            pins_[PIN_MAX_POLYPHONY] != appliedMaxPolyphony_) {
            releaseAll(clock);
            appliedMaxPolyphony_ = pins_[PIN_MAX_POLYPHONY];
        }
    }

    void restart(uint32_t clock) {
        // Each entry holds the level count minus one and the step between levels as a fraction of
        // the range. Modes 9 to 14 repeat the entries of 3 to 8, and noteOn adds the turn at the
        // top.
        static constexpr struct {
            int32_t count;
            float size;
        } kModes[] = {{0, 0.0f},        {-1, 1.0f},       {1, 1.0f},        {2, 0.5f},
                      {3, 0.33333334f}, {4, 0.25f},       {5, 0.2f},        {6, 0.16666667f},
                      {7, 0.14285715f}, {2, 0.5f},        {3, 0.33333334f}, {4, 0.25f},
                      {5, 0.2f},        {6, 0.16666667f}, {7, 0.14285715f}};
        direction_ = 1;
        const int32_t mode = pins_[PIN_NOTEMOD_MODE];
        // Mode 0 stops stepping and resets the value once. A mode above 14 or below 0 keeps the
        // old count and size.
        if (mode == 0) {
            stepCount_ = 0;
            if (connected_) {
                modulation_ = 0.0f;
                status(PIN_NEW_NOTE_MODFX, clock);
                selectMain(true);
            }
        } else if (mode > 0 && mode <= 14) {
            stepCount_ = kModes[mode].count;
            stepSize_ = kModes[mode].size;
        }
        // Counter 1000 makes the next note-on wrap to level 0.
        counter_ = 1000;
        range();
    }

    void range() {
        // Level c is offset + c * scale. With Low 2, High 20 and step 0.5 this is 0.2 + 0.9c.
        offset_ = low_ * 0.1f;
        scale_ = (high_ - low_) * 0.1f * stepSize_;
    }

    void releaseAll(uint32_t clock) {
        // Sends a note-off for each tracked note in ascending order, all at one clock, then
        // forgets them.
        for (int32_t n = 0; n < 128; ++n) {
            if (notes_[n] != 0) {
                send(clock, noteOffOf(n));
            }
        }
        clearTables();
    }
    void clearTables() {
        std::memset(slots_, 0, sizeof slots_);
        std::memset(notes_, 0, sizeof notes_);
        lowest_ = 128;
        highest_ = 0;
    }
    // Packs status 0x80 on the channel, the note as data1 and 0x40 as data2. Note 60 on channel 1
    // gives 0x403C81.
    int32_t noteOffOf(int32_t n) const { return n * 256 + pins_[PIN_CHANNEL] + 0x400080; }
    // Note 69 gives 60 / 120 = 0.5, the glide start value; each semitone adds 1/120.
    static float pitch(int32_t n) { return static_cast<float>((n - 9) * (1.0 / 120.0)); }

    void send(uint32_t clock, int32_t message) {
        sent_.push_back({sdk2::HOST_SEND_MIDI, PIN_MIDI_NOTES, clock, message});
    }
    void status(int32_t pin, uint32_t clock) {
        // Only the voice pin carries a value; other reports are compared by pin and clock alone.
        sent_.push_back({sdk2::HOST_SET_PIN_STATUS, pin, clock, pin == PIN_VOICE_ID ? voice_ : 0});
    }
    // Selecting the current function again never reaches the host.
    void selectMain(bool main) {
        if (main != main_) {
            main_ = main;
            sent_.push_back({sdk2::HOST_PROCESS_ENTRY_CHANGED, 0, now_, 0});
        }
    }

    bool connected_;
    // The number of samples the main function runs after the last reset before it gives way to
    // sleep.
    int32_t reload_;
    int32_t countdown_ = 0;
    bool main_ = false; // the built-in function that does nothing runs until open
    uint32_t now_ = 0;  // the clock of the call being handled
    std::vector<float> glideOut_;
    std::vector<float> modulationOut_;
    std::vector<bool> written_;
    int16_t pins_[17] = {};
    float low_ = 0.0f;
    float high_ = 0.0f;
    float playReset_ = 0.0f;
    // slots_[v] is v while voice v is in use. notes_ maps each note to its voice, with 0 meaning
    // none.
    int32_t slots_[128] = {};
    int32_t notes_[128] = {};
    int32_t pointer_ = 0;
    // The bounds of the notes scanned for stealing; 128 and 0 mean empty.
    int32_t lowest_ = 128;
    int32_t highest_ = 0;
    int32_t held_ = 0;
    uint32_t lastNoteOn_ = 0;
    int32_t voice_ = 0;
    // Nonzero while polyphony is in effect. previousEffective_ detects the change from off to on.
    int16_t effective_ = 0;
    int16_t previousEffective_ = 0;
    int16_t appliedMaxPolyphony_ = 0;
    int16_t previousTranspose_ = -1000;
    float glide_ = 0.5f;
    // The last note played, after transpose. Its start value 69 gives the 0.5 start pitch.
    int32_t lastNote_ = 69;
    float modulation_ = 0.0f;
    int32_t stepCount_ = 0;
    float stepSize_ = 1.0f;
    // The modifier's level index and direction; 1000 means restart from the first level.
    int32_t counter_ = 1000;
    int32_t direction_ = 1;
    float offset_ = 0.0f;
    float scale_ = 0.0f;
    std::vector<Sent> sent_;
};

// What the module told the host, in the same form.
std::vector<Sent> sentBy(const OlderModuleHost& host) {
    std::vector<Sent> out;
    // Only calls from the module to the host are kept, in order. MIDI and status entries take the
    // clock the call points to; sleep and function changes take the call's own clock.
    for (const auto& c : host.calls()) {
        if (c.kind != OlderCall::Kind::HostCall) {
            continue;
        }
        if (c.opcode == sdk2::HOST_SEND_MIDI) {
            out.push_back({c.opcode, c.index, c.pointerClock(), c.value});
        } else if (c.opcode == sdk2::HOST_SET_PIN_STATUS) {
            // As in the model, only the voice pin's value is compared.
            const int64_t value = c.index == PIN_VOICE_ID ? static_cast<int64_t>(*c.pinValue) : 0;
            out.push_back({c.opcode, c.index, c.pointerClock(), value});
        } else if (c.opcode == sdk2::HOST_SLEEP || c.opcode == sdk2::HOST_PROCESS_ENTRY_CHANGED) {
            out.push_back({c.opcode, 0, c.clock, 0});
        }
    }
    return out;
}

TEST_F(PolyglideTest, RandomScriptsAgreeWithTheDescribedModel) {
    // A fixed seed, so every run plays the same 300 scripts.
    std::mt19937 random(20100);
    const auto pick = [&random](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    for (int script = 0; script < 300; ++script) {
        SCOPED_TRACE("script " + std::to_string(script));
        Settings s;
        // With at most five voices and notes 55 to 70, voices run out and notes repeat often.
        s.maxPolyphony = pick(1, 5);
        s.glideMode = pick(0, 3);
        s.channel = pick(0, 1);
        s.noteModMode = pick(0, 3) == 0 ? 0 : pick(2, 14);
        s.noteModLow = static_cast<float>(pick(-5, 5));
        s.noteModHigh = static_cast<float>(pick(0, 10));
        s.polyphonyActive = pick(0, 3) == 0 ? 0 : 1;
        s.gateComp = pick(0, 3);
        // Off compensation is 0 to 10 five times in eleven, and 25 otherwise.
        s.offComp = pick(0, 10) < 5 ? pick(0, 10) : 25;
        s.monoMode = pick(0, 4) == 0 ? 1 : 0;
        s.transpose = pick(-2, 2);
        s.modFxConnected = pick(0, 5) != 0;
        s.blockSize = pick(0, 1) == 0 ? 16 : 64;
        auto host = open(s);
        ASSERT_TRUE(host);

        // The values each input's reports bring, in order: the start values first.
        std::deque<double> values[17];
        // Recorded status events hold only the pin, so the model takes values from these queues.
        // Each setInput below appends its value in call order.
        values[PIN_MAX_POLYPHONY].push_back(s.maxPolyphony);
        values[PIN_GLIDE_MODE].push_back(s.glideMode);
        values[PIN_CHANNEL].push_back(s.channel);
        values[PIN_NOTEMOD_MODE].push_back(s.noteModMode);
        values[PIN_NOTEMOD_LOW].push_back(s.noteModLow);
        values[PIN_NOTEMOD_HIGH].push_back(s.noteModHigh);
        values[PIN_NOTEMOD_PLAY_RESET].push_back(0.0);
        values[PIN_POLYPHONY_ACTIVE].push_back(s.polyphonyActive);
        values[PIN_GATE_COMP].push_back(s.gateComp);
        values[PIN_OFF_COMP].push_back(s.offComp);
        values[PIN_MONO_MODE].push_back(s.monoMode);
        values[PIN_TRANSPOSE].push_back(s.transpose);
        uint64_t at = 0;
        uint64_t lastPlayReset = 0;
        for (int op = 0; op < 120; ++op) {
            // A quarter of the steps keep the clock, so events often share a sample and bump
            // note-on clocks.
            at += pick(0, 3) == 0 ? 0 : static_cast<uint64_t>(pick(1, 40));
            const int kind = pick(0, 99);
            // MIDI for kinds below 70: 0 to 39 are note-ons and 40 to 69 note-offs. One in six
            // goes to the other channel, and one in ten has data2 0.
            if (kind < 70) {
                const int channel = pick(0, 5) == 0 ? 1 - s.channel : s.channel;
                int status = 0x90;
                int data1 = pick(55, 70);
                int data2 = pick(0, 9) == 0 ? 0 : pick(1, 127);
                const int form = pick(0, 19);
                // Only note-ons become other statuses: form 0 gives a control change 123 or 7,
                // form 1 gives 0xA0, and form 2 gives 0xE0.
                if (kind >= 40) {
                    status = 0x80;
                } else if (form == 0) {
                    status = 0xB0;
                    data1 = pick(0, 1) == 0 ? 123 : 7;
                } else if (form == 1) {
                    status = 0xA0;
                } else if (form == 2) {
                    status = 0xE0;
                }
                message(*host, at, status | channel, data1, data2);
                continue;
            }
            int32_t pin = 0;
            double value = 0.0;
            switch (pick(0, 11)) {
            case 0:
                pin = PIN_MAX_POLYPHONY, value = pick(1, 5);
                break;
            case 1:
                pin = PIN_GLIDE_MODE, value = pick(0, 3);
                break;
            case 2:
                pin = PIN_NOTEMOD_MODE, value = pick(0, 7) == 0 ? 0 : pick(2, 14);
                break;
            case 3:
                pin = PIN_NOTEMOD_LOW, value = pick(-5, 5);
                break;
            case 4:
                pin = PIN_NOTEMOD_HIGH, value = pick(0, 10);
                break;
            case 5:
                // Play Reset gets at most one value per clock.
                if (at == lastPlayReset) {
                    continue; // one value per sample of the sample input
                }
                pin = PIN_NOTEMOD_PLAY_RESET, value = pick(0, 1);
                lastPlayReset = at;
                break;
            case 6:
                pin = PIN_POLYPHONY_ACTIVE, value = pick(0, 3) == 0 ? 0 : 1;
                break;
            case 7:
                pin = PIN_MONO_MODE, value = pick(0, 3) == 0 ? 1 : 0;
                break;
            case 8:
                pin = PIN_TRANSPOSE, value = pick(-2, 2);
                break;
            case 9:
                pin = PIN_GATE_COMP, value = pick(0, 3);
                break;
            case 10:
                pin = PIN_OFF_COMP, value = pick(0, 1) == 0 ? 25 : pick(0, 10);
                break;
            default:
                // Reporting the channel again with its old value must change nothing.
                pin = PIN_CHANNEL, value = s.channel; // the same channel reported again
                break;
            }
            host->setInput(pin, value, at);
            values[pin].push_back(value);
        }
        // Quiet stretches long enough for the module to sleep and be woken.
        const uint64_t end = at + 300;
        // Plays everything up to the end clock before the model replays the recorded calls.
        host->run(static_cast<int64_t>(end));

        Model model(s, s.modFxConnected, end);
        // Replays the host's recorded calls in order: open, MIDI and status events, and process
        // blocks with their clock and sample count.
        for (const auto& c : host->calls()) {
            if (c.kind == OlderCall::Kind::Dispatch && c.opcode == sdk2::DISPATCH_OPEN) {
                model.open(c.clock);
            } else if (c.kind == OlderCall::Kind::Event && c.opcode == sdk2::EVENT_MIDI) {
                model.midi(c.clock, c.index);
            } else if (c.kind == OlderCall::Kind::Event && c.opcode == sdk2::EVENT_PIN_STATUS) {
                const auto pin = static_cast<int32_t>(c.pointer);
                double value = 0.0;
                // An empty queue gives 0.
                if (!values[pin].empty()) {
                    value = values[pin].front();
                    values[pin].pop_front();
                }
                model.setPin(pin, value, c.clock);
            } else if (c.kind == OlderCall::Kind::Process) {
                model.process(c.clock, c.value);
            }
        }

        // Fills the samples the host never processed before comparing.
        model.holdUnwritten();
        EXPECT_EQ(sentBy(*host), model.sent());
        const auto& glideOut = host->outputHistory(PIN_GLIDE_RESET);
        const auto& modulationOut = host->outputHistory(PIN_NEW_NOTE_MODFX);
        ASSERT_EQ(glideOut.size(), model.glideOut().size());
        for (size_t t = 0; t < glideOut.size(); ++t) {
            ASSERT_EQ(glideOut[t], model.glideOut()[t]) << "glide at " << t;
            // Modulation is compared only when connected, although the model writes it in every
            // case.
            if (s.modFxConnected) {
                ASSERT_EQ(modulationOut[t], model.modulationOut()[t]) << "modulation at " << t;
            }
        }
        // Stops after the first failing script, so only its trace is reported.
        if (HasFailure()) {
            return;
        }
    }
}

} // namespace
} // namespace polyglidetest
