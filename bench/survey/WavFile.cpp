/*
 * Opens the file with libsndfile, reads every frame as interleaved floats in one call, then splits
 * them into one vector per channel. `audio` is changed only after a complete read.
 */
#include "bench/survey/WavFile.h"

#include <sndfile.h>

namespace survey {

bool readWav(const std::string& path, Audio& audio, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // sf_readf_float counts in frames, so the buffer holds frames × channels samples.
    std::vector<float> interleaved(size_t(info.frames) * size_t(info.channels));
    const sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    // On a short read `audio` keeps its previous contents.
    if (got != info.frames) {
        error = "short read of " + path;
        return false;
    }
    audio.rate = info.samplerate;
    audio.channels.assign(size_t(info.channels), std::vector<float>(size_t(info.frames)));
    for (size_t f = 0; f < size_t(info.frames); ++f) {
        for (size_t c = 0; c < audio.channels.size(); ++c) {
            audio.channels[c][f] = interleaved[f * audio.channels.size() + c];
        }
    }
    return true;
}

} // namespace survey
