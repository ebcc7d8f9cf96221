// The voice mute module of jqvoicemute through our older host: gate, ID, release ratio, fade time
// and "Active" changes with any value and status, and process calls of any length.
//
// Input: block size, which outputs are connected, the start values of the inputs, then a script
// of operations until the input ends.
// Invariants: every sample output is finite; "Level Control [B]" stays within 0..1 (give or take
// the fade's rounding).
#include "fuzz/OlderFuzzHost.h"
#include "voicemute/VoiceMutePinIndex.h"

namespace {

using namespace fuzz;

using namespace voicemute; // the module's pins

constexpr bool isSamplePin(int32_t pin) {
    return pin >= PIN_GATE && pin <= PIN_LEVEL_OUT && pin != PIN_ID_IN;
}

// The fade is a running float subtraction, so a long fade may dip a little below 0 before its
// last sample sets exactly 0.0 (about one rounding step per sample: under 0.05 for the longest
// fade an input can play to its end here). Anything beyond that is a fault.
constexpr float kFadeDrift = 0.05f;

void checkOutputs(const OlderModuleHost& host) {
    checkFiniteOutputs(host);
    for (float level : host.buffer(PIN_LEVEL_OUT)) {
        FUZZ_CHECK(level >= -kFadeDrift && level <= 1.0f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const OlderPlugin& plugin = olderPlugin("jqvoicemute");
    FuzzBytes in(bytes, size);

    OlderHostOptions options;
    auto host = olderHostFromInput(plugin, in, options);
    const uint8_t connected = in.u8();
    host->setConnected(PIN_TIME_SCALE_OUT, connected & 1);
    host->setConnected(PIN_LEVEL_OUT, connected & 2);
    for (int presets = in.u8() % 8; presets > 0; --presets) {
        const int32_t pin = in.u8() % PIN_COUNT;
        host->setInput(pin, pinValue(in, isSamplePin(pin)), std::nullopt, pinStatus(in));
    }
    host->open();

    for (int ops = 0; ops < 400 && in.remaining() > 0; ++ops) {
        switch (in.u8() % 4) {
        case 0: { // a pin changes, now or a little later
            const int32_t pin = in.u8() % PIN_COUNT;
            const uint64_t at = host->now() + in.u8() % 128;
            const double value = pinValue(in, isSamplePin(pin));
            host->setInput(pin, value, at, pinStatus(in));
            break;
        }
        case 1: { // a gate-on with a voice ID, the way a new note arrives
            const uint64_t at = host->now() + in.u8() % 64;
            host->setInput(PIN_ID_IN, double(int16_t(in.u16())), at);
            host->setInput(PIN_GATE, (in.u8() & 1) ? 1.0 : 0.0, at);
            break;
        }
        case 2: { // a process call of any length up to the block size
            host->processBlock(1 + in.u8() % options.blockSize);
            checkOutputs(*host);
            break;
        }
        case 3: { // a few whole blocks
            for (int n = 1 + in.u8() % 16; n > 0; --n) {
                host->processBlock(options.blockSize);
                checkOutputs(*host);
            }
            break;
        }
        }
    }
    for (int n = 0; n < 4; ++n) {
        host->processBlock(options.blockSize);
        checkOutputs(*host);
    }
    return 0;
}
