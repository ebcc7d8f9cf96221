// soundfont_survey: the analysis half of scripts/survey.sh, which renders single notes of real
// SoundFonts with plughost and with fluidsynth and compares them.
//
//   soundfont_survey presets FILE LISTING
//       Compares LISTING (the output of `plughost sf2 FILE`) with the file's own preset headers,
//       read here without the sampler: same (bank, preset) pairs, same names, same order (bank,
//       preset, file order). Differences go to stderr; exit 1 when there are any.
//   soundfont_survey spread FILE
//       The presets to render, one "BANK PRESET KEY CHANNEL" line each: eight melodic presets
//       evenly spread over the file's melodic presets ordered by program, then bank (so 0:0 comes
//       first where the file has it), key 60 on channel 1; and the first kit of bank 128, key 38
//       on channel 10, where the file has one.
//   soundfont_survey note-midi OUT.mid CHANNEL BANK PROGRAM KEY
//       Writes the one-note MIDI file (bench/survey/OneNoteMidi.h).
//   soundfont_survey compare OURS.wav REFERENCE.wav
//       Compares two renders of that note; prints one line:
//         spectrum=C spectrum_ok=0|1 ours_hz=F reference_hz=G pitch_ok=0|1|- cause=...
//       (pitch_ok "-" where the reference has no clear period, cause "-" when both checks pass).
//   soundfont_survey tail-midi OUT.mid
//       Writes the staccato note whose reverb tail `tail` measures (bench/survey/TailDecay.h).
//   soundfont_survey long-song OUT.mid
//       Writes the twenty-minute song of the speed benchmark (bench/survey/LongSong.h).
//   soundfont_survey tail RENDER.wav
//       The render of that file: prints the seconds from its note-off to 60 dB below its level
//       there (tail_s=T).
//   soundfont_survey song OURS.wav REFERENCE.wav
//       Compares two renders of a whole song (bench/survey/SongCompare.h); prints one line:
//         env_corr=C level_db=L centroid_ratio=R last_sound_diff=D
//
// What the comparison cannot expect to match: plughost render plays a note with the SoundFont's
// voice (volume and modulation envelopes, lowpass filter, LFOs), but not with the file's own
// modulators, exclusive classes, reverb or chorus, and it reads one set of voice values per note
// where fluidsynth runs each zone on its own. The analysis window starts 50 ms into the note, past
// both attacks, and ends before the note-off; the spectrum check is gain-blind, so the decay to a
// sustain level moves the levels of both sides but not the shape compared. Those differences are
// left to show in the figures: the thresholds are not widened for them.
#include "bench/survey/LongSong.h"
#include "bench/survey/OneNoteMidi.h"
#include "bench/survey/PhdrReader.h"
#include "bench/survey/Pitch.h"
#include "bench/survey/SongCompare.h"
#include "bench/survey/Spectrum.h"
#include "bench/survey/TailDecay.h"
#include "bench/survey/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using survey::PresetHeader;

constexpr double kSpectrumPass = 0.85;    // least correlation of the band levels
constexpr double kPitchTolerance = 0.015; // largest relative frequency difference
constexpr double kWindowStart = 0.05;     // seconds after the note-on
constexpr double kWindowEnd = survey::kNoteSeconds - 0.05;
constexpr double kQuietChannelDb = 30.0; // a reference channel this far below the other is skipped
constexpr double kSilentRms = 1e-6;      // -120 dBFS: nothing was played
constexpr int kMelodicNotes = 8;

std::string label(int bank, int preset, const std::string& name) {
    return std::to_string(bank) + " " + std::to_string(preset) + " " + name;
}

std::vector<PresetHeader> sortedLikeTheListing(std::vector<PresetHeader> presets) {
    std::stable_sort(presets.begin(), presets.end(), [](const auto& a, const auto& b) {
        return a.bank != b.bank ? a.bank < b.bank : a.preset < b.preset;
    });
    return presets;
}

int comparePresets(const std::string& path, const std::string& listingPath) {
    std::vector<PresetHeader> headers;
    std::string error;
    if (!survey::readPresetHeaders(path, headers, error)) {
        std::fprintf(stderr, "soundfont_survey: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> expected;
    for (const PresetHeader& h : sortedLikeTheListing(headers)) {
        expected.push_back(label(h.bank, h.preset, h.name));
    }
    std::vector<std::string> listed;
    std::ifstream listing(listingPath);
    for (std::string line; std::getline(listing, line);) {
        listed.push_back(line.substr(0, line.find('\t'))); // without a "not selectable" mark
    }
    if (listed == expected) {
        std::fprintf(stderr, "presets: all %zu of the phdr listed\n", expected.size());
        return 0;
    }
    const std::multiset<std::string> want(expected.begin(), expected.end());
    const std::multiset<std::string> got(listed.begin(), listed.end());
    int shown = 0;
    for (const std::string& e : expected) {
        if (got.count(e) < want.count(e) && ++shown <= 10) {
            std::fprintf(stderr, "presets: missing \"%s\"\n", e.c_str());
        }
    }
    for (const std::string& l : listed) {
        if (want.count(l) < got.count(l) && ++shown <= 20) {
            std::fprintf(stderr, "presets: not in the phdr \"%s\"\n", l.c_str());
        }
    }
    if (shown == 0) {
        std::fprintf(stderr, "presets: same presets, listed in another order\n");
    }
    std::fprintf(stderr, "presets: listed %zu, phdr has %zu\n", listed.size(), expected.size());
    return 1;
}

int printSpread(const std::string& path) {
    std::vector<PresetHeader> headers;
    std::string error;
    if (!survey::readPresetHeaders(path, headers, error)) {
        std::fprintf(stderr, "soundfont_survey: %s\n", error.c_str());
        return 1;
    }
    std::vector<PresetHeader> melodic;
    const PresetHeader* kit = nullptr;
    for (const PresetHeader& h : headers) {
        if (h.bank < 128) {
            melodic.push_back(h);
        } else if (h.bank == 128 && (kit == nullptr || h.preset < kit->preset)) {
            kit = &h;
        }
    }
    std::stable_sort(melodic.begin(), melodic.end(), [](const auto& a, const auto& b) {
        return a.preset != b.preset ? a.preset < b.preset : a.bank < b.bank;
    });
    std::set<size_t> picked;
    for (int k = 0; k < kMelodicNotes && !melodic.empty(); ++k) {
        picked.insert(size_t(
            std::lround(double(k) * double(melodic.size() - 1) / double(kMelodicNotes - 1))));
    }
    for (const size_t i : picked) {
        std::printf("%d %d 60 1\n", melodic[i].bank, melodic[i].preset);
    }
    if (kit != nullptr) {
        std::printf("%d %d 38 10\n", kit->bank, kit->preset);
    }
    return 0;
}

double rms(const std::vector<float>& x, size_t from, size_t to) {
    double sum = 0.0;
    to = std::min(to, x.size());
    for (size_t i = from; i < to; ++i) {
        sum += double(x[i]) * double(x[i]);
    }
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

std::vector<float> monoSum(const survey::Audio& audio) {
    std::vector<float> sum(audio.channels[0].size(), 0.0f);
    for (const auto& channel : audio.channels) {
        for (size_t i = 0; i < sum.size() && i < channel.size(); ++i) {
            sum[i] += channel[i];
        }
    }
    return sum;
}

int compareRenders(const std::string& oursPath, const std::string& referencePath) {
    survey::Audio ours;
    survey::Audio reference;
    std::string error;
    if (!survey::readWav(oursPath, ours, error) ||
        !survey::readWav(referencePath, reference, error)) {
        std::fprintf(stderr, "soundfont_survey: %s\n", error.c_str());
        return 1;
    }
    if (ours.rate != reference.rate || ours.channels.size() != reference.channels.size()) {
        std::fprintf(stderr, "soundfont_survey: the renders differ in rate or channel count\n");
        return 1;
    }
    const int rate = reference.rate;
    const auto from = size_t(kWindowStart * rate);
    const auto to = size_t(kWindowEnd * rate);

    // Spectrum per channel, so that a wrong sample in one side of a stereo pair shows; channels
    // where the reference is all but silent (a hard-panned voice) are left out.
    std::vector<double> referenceRms;
    for (const auto& channel : reference.channels) {
        referenceRms.push_back(rms(channel, from, to));
    }
    const double loudest = *std::max_element(referenceRms.begin(), referenceRms.end());
    std::string cause;
    double spectrum = 1.0;
    if (loudest < kSilentRms) {
        cause = "reference silent";
        spectrum = 0.0;
    }
    for (size_t c = 0; c < reference.channels.size() && cause.empty(); ++c) {
        if (20.0 * std::log10(loudest / std::max(referenceRms[c], 1e-30)) > kQuietChannelDb) {
            continue;
        }
        if (rms(ours.channels[c], from, to) < kSilentRms) {
            cause = "ours silent";
            spectrum = 0.0;
            break;
        }
        spectrum = std::min(
            spectrum,
            survey::levelCorrelation(survey::bandLevelsDb(ours.channels[c], rate, from, to),
                                     survey::bandLevelsDb(reference.channels[c], rate, from, to)));
    }
    const bool spectrumOk = cause.empty() && spectrum >= kSpectrumPass;
    if (cause.empty() && !spectrumOk) {
        cause = "spectrum";
    }

    const survey::Period mine = survey::findPeriod(monoSum(ours), rate, from, to);
    const survey::Period theirs = survey::findPeriod(monoSum(reference), rate, from, to);
    const char* pitchOk = "-";
    if (theirs.clear) {
        const bool ok = mine.clear && std::abs(mine.hz / theirs.hz - 1.0) <= kPitchTolerance;
        pitchOk = ok ? "1" : "0";
        if (!ok) {
            const std::string why = mine.clear ? "pitch" : "pitch (ours has no clear period)";
            cause = cause.empty() ? why : cause + ", " + why;
        }
    }
    std::printf("spectrum=%.3f spectrum_ok=%d ours_hz=%.2f(r=%.2f) reference_hz=%.2f(r=%.2f) "
                "pitch_ok=%s cause=%s\n",
                spectrum, spectrumOk ? 1 : 0, mine.hz, mine.strength, theirs.hz, theirs.strength,
                pitchOk, cause.empty() ? "-" : cause.c_str());
    return 0;
}

bool parseInt(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    value = int(v);
    return end != text && *end == '\0' && v >= low && v <= high;
}

int compareSongRenders(const std::string& oursPath, const std::string& referencePath) {
    survey::Audio ours, reference;
    std::string error;
    survey::SongComparison c;
    if (!survey::readWav(oursPath, ours, error) ||
        !survey::readWav(referencePath, reference, error) ||
        !survey::compareSongs(ours, reference, c, error)) {
        std::fprintf(stderr, "soundfont_survey: %s\n", error.c_str());
        return 1;
    }
    std::printf("env_corr=%.3f level_db=%.1f centroid_ratio=%.2f last_sound_diff=%.2f\n",
                c.envelopeCorrelation, c.levelDb, c.centroidRatio, c.lastSoundDifference);
    return 0;
}

int measureTail(const std::string& path) {
    survey::Audio audio;
    std::string error;
    double seconds = 0.0;
    if (!survey::readWav(path, audio, error) ||
        !survey::tailSeconds(audio, survey::kTailNoteSeconds, seconds, error)) {
        std::fprintf(stderr, "soundfont_survey: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    std::printf("tail_s=%.3f\n", seconds);
    return 0;
}

int usage() {
    std::fprintf(stderr, "usage: soundfont_survey presets FILE LISTING\n"
                         "       soundfont_survey spread FILE\n"
                         "       soundfont_survey note-midi OUT.mid CHANNEL BANK PROGRAM KEY\n"
                         "       soundfont_survey compare OURS.wav REFERENCE.wav\n"
                         "       soundfont_survey song OURS.wav REFERENCE.wav\n"
                         "       soundfont_survey tail-midi OUT.mid\n"
                         "       soundfont_survey tail RENDER.wav\n"
                         "       soundfont_survey long-song OUT.mid\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "presets") {
        return comparePresets(args[1], args[2]);
    }
    if (args.size() == 2 && args[0] == "spread") {
        return printSpread(args[1]);
    }
    if (args.size() == 3 && args[0] == "compare") {
        return compareRenders(args[1], args[2]);
    }
    if (args.size() == 3 && args[0] == "song") {
        return compareSongRenders(args[1], args[2]);
    }
    if (args.size() == 2 && args[0] == "tail-midi") {
        if (!survey::writeStaccatoMidi(args[1])) {
            std::fprintf(stderr, "soundfont_survey: cannot write %s\n", args[1].c_str());
            return 1;
        }
        return 0;
    }
    if (args.size() == 2 && args[0] == "long-song") {
        if (!survey::writeLongSong(args[1])) {
            std::fprintf(stderr, "soundfont_survey: cannot write %s\n", args[1].c_str());
            return 1;
        }
        return 0;
    }
    if (args.size() == 2 && args[0] == "tail") {
        return measureTail(args[1]);
    }
    int channel = 0;
    int bank = 0;
    int program = 0;
    int key = 0;
    if (args.size() == 6 && args[0] == "note-midi" && parseInt(argv[3], 1, 16, channel) &&
        parseInt(argv[4], 0, 128, bank) && parseInt(argv[5], 0, 127, program) &&
        parseInt(argv[6], 0, 127, key)) {
        if (!survey::writeOneNoteMidi(args[1], channel, bank, program, key)) {
            std::fprintf(stderr, "soundfont_survey: cannot write %s\n", args[1].c_str());
            return 1;
        }
        return 0;
    }
    return usage();
}
