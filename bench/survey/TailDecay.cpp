/*
 * Writes the staccato test file through MidiFileWriter and measures how its render decays.
 * tailSeconds takes the level of the 10 ms window that ends at the note-off, estimates the
 * render's floor from its last second, then steps forward window by window, subtracting that floor
 * as power, until a window falls 60 dB below the note-off level.
 */
#include "bench/survey/TailDecay.h"

#include "host/midi/writer/MidiFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace survey {

namespace {

constexpr double kWindowSeconds = 0.01;
constexpr uint16_t kDivision = 1000; // at 120 bpm: one tick is 0.5 ms
constexpr double kTicksPerSecond = 2000.0;

double windowDb(const Audio& audio, size_t first, size_t length) {
    double sum = 0.0;
    size_t count = 0;
    for (const std::vector<float>& channel : audio.channels) {
        // Samples past a channel's end are skipped, and count keeps the mean right when channels
        // differ in length.
        for (size_t k = first; k < std::min(first + length, channel.size()); ++k) {
            sum += double(channel[k]) * channel[k];
            ++count;
        }
    }
    const double rms = count > 0 ? std::sqrt(sum / double(count)) : 0.0;
    // Silence reads -240 dB here, which the -100 dB test in tailSeconds rejects.
    return 20.0 * std::log10(std::max(rms, 1e-12));
}

} // namespace

bool writeStaccatoMidi(const std::string& path) {
    plughost::midi::writer::MidiFileWriter file(0, kDivision);
    file.addTrack()
        .controller(0, 0, 91, 127)
        .controller(0, 0, 93, 0)
        .programChange(0, 0, 0)
        .noteOn(0, 0, 60, 127)
        .noteOff(uint32_t(kTailNoteSeconds * kTicksPerSecond), 0, 60, 0)
        .meta(uint32_t(kTailSilenceSeconds * kTicksPerSecond), 0x2F, {})
        .endOfTrack(false);
    return file.writeTo(path);
}

bool tailSeconds(const Audio& audio, double noteOffSeconds, double& seconds, std::string& error) {
    if (audio.rate <= 0 || audio.channels.empty()) {
        error = "no audio";
        return false;
    }
    // At 44100 Hz a window is 441 samples and the 0.1 s note-off falls at sample 4410.
    const auto window = size_t(kWindowSeconds * audio.rate);
    const auto noteOff = size_t(noteOffSeconds * audio.rate);
    if (noteOff < window) {
        error = "the note-off comes before the first window";
        return false;
    }
    const double atNoteOff = windowDb(audio, noteOff - window, window);
    if (atNoteOff < -100.0) {
        error = "silent at the note-off";
        return false;
    }
    const size_t frames = audio.channels.front().size();
    const size_t last = size_t(audio.rate);
    // The floor is taken only when the render runs more than two seconds past the note-off, so the
    // last second starts at least one second after it; shorter renders subtract nothing.
    const double floorPower = frames > noteOff + 2 * last
                                  ? std::pow(10.0, windowDb(audio, frames - last, last) / 10.0)
                                  : 0.0;
    const double target = atNoteOff - 60.0;
    size_t end = noteOff;
    for (size_t first = noteOff; first + window <= frames; first += window) {
        // A window at or below the floor comes out at 1e-30, that is -300 dB, and ends the tail.
        const double power = std::pow(10.0, windowDb(audio, first, window) / 10.0) - floorPower;
        // end includes the window that fell below the target; if none does, the tail runs to the
        // last full window.
        end = first + window;
        if (10.0 * std::log10(std::max(power, 1e-30)) < target) {
            break;
        }
    }
    // E.g. a break in the window that starts 50 windows after the note-off gives end − noteOff =
    // 51 · 441 samples, 0.51 s at 44100 Hz.
    seconds = double(end - noteOff) / audio.rate;
    return true;
}

} // namespace survey
