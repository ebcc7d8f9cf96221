#include "bench/survey/OneNoteMidi.h"

#include "host/midi/writer/MidiFileWriter.h"

#include <cstdint>

namespace survey {
namespace {

// 1000 ticks to the quarter note at the default tempo (120 bpm): one tick is 0.5 ms.
constexpr uint16_t kDivision = 1000;
constexpr double kTicksPerSecond = 2000.0;

} // namespace

bool writeOneNoteMidi(const std::string& path, int channel, int bank, int program, int key) {
    const int ch = (channel - 1) & 0x0F;
    const auto noteOffTick = uint32_t(kNoteSeconds * kTicksPerSecond);
    const auto tailTicks = uint32_t(kTailSeconds * kTicksPerSecond);
    plughost::midi::writer::MidiFileWriter file(0, kDivision);
    file.addTrack()
        .controller(0, ch, 0, bank >= 128 ? 0 : bank) // bank select, high 7 bits
        .controller(0, ch, 32, 0)                     // bank select, low 7 bits
        .programChange(0, ch, program)
        .noteOn(0, ch, key, 127)
        .noteOff(noteOffTick, ch, key, 0)
        .meta(tailTicks, 0x2F, {}) // end of track after the tail
        .endOfTrack(false);
    return file.writeTo(path);
}

} // namespace survey
