// The polyphony control module of jqpolyglide through our older host: packed MIDI messages,
// pin-status changes with any value and status, and process calls of any length, in any order.
//
// Input: block size, which outputs are connected, the start values of a few pins, then a script
// of operations (see the switch below) until the input ends.
// Invariants: for every channel and note, the note-offs sent on "MIDI Notes" never outnumber the
// note-ons sent (for every note alone when the script changes the channel while notes are held:
// the module then ends a held note on the new channel, which an omni converter downstream
// reads as the end of that note); every voice number reported on "Voice ID (index)" is 0 (no voice)
// or within 1..Max Polyphony as it stood when the note was given its voice; every sample output is
// finite.
#include "fuzz/OlderFuzzHost.h"
#include "polyglide/PolyglidePinIndex.h"
#include "sdk2/HostEvent.h"
#include "sdk2/Opcodes.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

using namespace fuzz;

using namespace polyglide; // the module's pins

constexpr bool isSamplePin(int32_t pin) {
    return pin == PIN_NOTEMOD_PLAY_RESET || pin == PIN_GLIDE_RESET || pin == PIN_NEW_NOTE_MODFX;
}

// A packed message: mostly well-formed channel messages, sometimes any 32 bits.
int32_t midiMessage(FuzzBytes& in) {
    const uint8_t form = in.u8();
    if (form >= 0xF0) {
        return in.i32();
    }
    const uint8_t status = uint8_t(0x80 | (in.u8() & 0x7F));
    return sdk2::packMidi(status, in.u8() & 0x7F, in.u8() & 0x7F);
}

int32_t voiceLimit(double maxPolyphony) {
    return std::clamp(int32_t(maxPolyphony), 1, 127);
}

struct PinZeroChange {
    uint64_t at;
    uint64_t order;
    double value;
};

// Downstream, as a MIDI-to-CV converter reads the messages: note-offs never outnumber note-ons,
// on each channel, or over all channels together (omni).
void checkNoteBalance(const OlderModuleHost& host, bool perChannel) {
    std::array<std::array<int64_t, 128>, 17> balance{}; // channels 0-15, then omni
    for (const auto& m : host.midiOut()) {
        const int32_t kind = m.message & 0xF0;
        const int32_t channel = m.message & 0x0F;
        const int32_t note = (m.message >> 8) & 0x7F;
        const int32_t velocity = (m.message >> 16) & 0x7F;
        const int32_t step = (kind == 0x90 && velocity > 0)   ? 1
                             : (kind == 0x80 || kind == 0x90) ? -1
                                                              : 0;
        balance[channel][note] += step;
        balance[16][note] += step;
        FUZZ_CHECK(balance[16][note] >= 0);
        FUZZ_CHECK(!perChannel || balance[channel][note] >= 0);
    }
}

// Replays the record: the Max Polyphony in force at each voice-number report.
void checkVoiceNumbers(const OlderModuleHost& host, std::vector<PinZeroChange> changes) {
    std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) {
        return a.at != b.at ? a.at < b.at : a.order < b.order;
    });
    size_t next = 0;
    int32_t limit = 1;
    for (const auto& call : host.calls()) {
        if (call.kind == plughost::older::OlderCall::Kind::Event &&
            call.opcode == sdk2::EVENT_PIN_STATUS && call.pointer == PIN_MAX_POLYPHONY) {
            FUZZ_CHECK(next < changes.size());
            limit = voiceLimit(changes[next++].value);
        }
        if (call.kind == plughost::older::OlderCall::Kind::HostCall &&
            call.opcode == sdk2::HOST_SET_PIN_STATUS && call.index == PIN_VOICE_ID) {
            FUZZ_CHECK(call.pinValue.has_value());
            const double voice = *call.pinValue;
            FUZZ_CHECK(voice == 0.0 || (voice >= 1.0 && voice <= double(limit)));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const OlderPlugin& plugin = olderPlugin("jqpolyglide");
    FuzzBytes in(bytes, size);

    OlderHostOptions options;
    auto host = olderHostFromInput(plugin, in, options);
    const uint8_t connected = in.u8();
    host->setConnected(PIN_GLIDE_RESET, connected & 1);
    host->setConnected(PIN_NEW_NOTE_MODFX, connected & 2);

    std::vector<PinZeroChange> pinZero;
    uint64_t order = 0;
    const double startPolyphony = double(int16_t(in.u16()));
    host->setInput(PIN_MAX_POLYPHONY, startPolyphony);
    pinZero.push_back({0, order++, startPolyphony});
    bool channelChanges = false;
    for (int presets = in.u8() % 8; presets > 0; --presets) {
        const int32_t pin = 1 + in.u8() % (PIN_COUNT - 1);
        const double value = pinValue(in, isSamplePin(pin));
        host->setInput(pin, value, std::nullopt, pinStatus(in));
    }
    host->open();

    for (int ops = 0; ops < 400 && in.remaining() > 0; ++ops) {
        switch (in.u8() % 5) {
        case 0: { // one message, now or a little later
            const uint64_t at = host->now() + in.u8();
            const int32_t message = midiMessage(in);
            host->queueMidi(PIN_MIDI_IN, at, message, int16_t(in.u16()));
            break;
        }
        case 1: { // a chord: several messages at one time
            const uint64_t at = host->now() + in.u8() % 4;
            for (int n = 1 + in.u8() % 8; n > 0; --n) {
                host->queueMidi(PIN_MIDI_IN, at, midiMessage(in));
            }
            break;
        }
        case 2: { // a pin changes
            const int32_t pin = in.u8() % PIN_COUNT;
            const uint64_t at = host->now() + in.u8() % 32;
            const double value = pinValue(in, isSamplePin(pin));
            const int32_t status = pinStatus(in);
            host->setInput(pin, value, at, status);
            if (pin == PIN_MAX_POLYPHONY) {
                pinZero.push_back({at, order++, value});
            }
            channelChanges = channelChanges || pin == PIN_CHANNEL;
            break;
        }
        case 3: { // a process call of any length up to the block size
            host->processBlock(1 + in.u8() % options.blockSize);
            checkFiniteOutputs(*host);
            break;
        }
        case 4: { // a few whole blocks
            for (int n = 1 + in.u8() % 8; n > 0; --n) {
                host->processBlock(options.blockSize);
                checkFiniteOutputs(*host);
            }
            break;
        }
        }
    }
    // Whatever is still queued is delivered.
    for (int n = 0; n < 6; ++n) {
        host->processBlock(options.blockSize);
        checkFiniteOutputs(*host);
    }

    checkNoteBalance(*host, !channelChanges);
    checkVoiceNumbers(*host, pinZero);
    return 0;
}
