// plughost render's command line: its settings (RenderArgs), the table of its options
// (name, value name, range or choices, default, help text: host/cli/OptionTable.h) and what
// `plughost help render` prints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plughost::cli {

// What the command line asks for; each field is the variable of one option of the table.
struct RenderArgs {
    std::vector<std::string> sf2; // the stack, in the order given
    std::string midi;
    std::string out;
    std::string plot;
    std::string plugins;
    int32_t bank = -1; // -1 (with preset -1): the presets the song selects
    int32_t preset = -1;
    int32_t channel = 0; // 0: every channel with notes
    int32_t voices = 0;  // this and the rest: the table's defaults unless given
    int32_t interp = 0;
    int32_t rate = 0;
    int32_t block = 0;
    double release = -1.0; // the SoundFont's (0.2 s where no zone gives one)
    double muteFade = 0.0;
    double gainDb = 0.0;
    double maxLength = 0.0;
    double tail = 0.0;
    bool noReverb = false;
    bool noChorus = false;
    double reverbRoom = 0.0;
    double reverbDamp = 0.0;
    double reverbWidth = 0.0;
    double reverbLevel = 0.0;
    int32_t chorusVoices = 0;
    double chorusDepth = 0.0;
    double chorusRate = 0.0;
    double chorusLevel = 0.0;
    bool pcm16 = false;
    bool velocityFilter = false;
};

// Reads the command line into a; false with the one-line error when it is misused.
bool parseRenderArgs(const std::vector<std::string>& args, RenderArgs& a, std::string& error);

// What `plughost help render` prints after the usage line.
std::string renderHelp();

} // namespace plughost::cli
