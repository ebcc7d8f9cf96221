// A rendered WAV file read with libsndfile as float samples, one vector per channel.
#pragma once

#include <string>
#include <vector>

namespace survey {

struct Audio {
    int rate = 0;
    std::vector<std::vector<float>> channels;
};

// False with `error` set when the file cannot be opened or read.
bool readWav(const std::string& path, Audio& audio, std::string& error);

} // namespace survey
