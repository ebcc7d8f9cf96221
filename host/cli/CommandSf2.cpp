// plughost sf2 FILE
// Lists the presets of a SoundFont 2 file, one line per preset header (the terminal one left out):
// "BANK PRESET NAME", sorted by bank, then preset, then file order. The name is the header's bytes
// up to the first zero, at most 20, as valid UTF-8 on one line: a control character shows as '?',
// and so does each byte that is no part of a UTF-8 character (sf2::nameText). A file that is not a
// SoundFont, or one in which no preset is found (no "phdr", only its terminal record, or chunks
// that do not lead to it), gets one line on stderr and exit status 1: an empty list would look like
// success. So does a path that is not a regular file (the line says what it is) and a file of 2 GB
// or more, which the loader cannot take.
//
// A preset the loader can never select (its preset number above 127, its bank above 32767, or a
// header of the same bank and preset before it in the file: host/render/SoundfontPresets.h) is
// marked after its name, behind a tab: "BANK PRESET NAME<tab>not selectable: REASON".
//
// The host reads the file itself, the way the walk in the plug-in does: chunks are found by the
// type of their enclosing LIST, odd-sized chunks carry a pad byte, a later "phdr" replaces an
// earlier one, sizes are cut to the file and lists nested deeper than 29 are stepped over.
#include "host/cli/Command.h"
#include "host/render/SoundfontPresets.h"

#include <cstdio>
#include <string>
#include <vector>

namespace plughost::cli {
namespace {

int runSf2(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: plughost sf2 FILE\n");
        return 2;
    }
    std::vector<render::SoundfontPreset> presets;
    std::string why;
    switch (render::readSoundfontPresets(args[0], presets, why)) {
    case render::PresetReadStatus::CannotOpen:
        std::fprintf(stderr, "plughost sf2: cannot open %s: %s\n", args[0].c_str(), why.c_str());
        return 1;
    case render::PresetReadStatus::TooLargeForLoader:
        std::fprintf(stderr, "plughost sf2: %s is %s\n", args[0].c_str(), why.c_str());
        return 1;
    case render::PresetReadStatus::NotSoundfont:
        std::fprintf(stderr, "plughost sf2: %s is not a SoundFont 2 file\n", args[0].c_str());
        return 1;
    case render::PresetReadStatus::Ok:
        break;
    }
    if (presets.empty()) {
        std::fprintf(stderr, "plughost sf2: %s holds no presets\n", args[0].c_str());
        return 1;
    }
    for (size_t i = 0; i < presets.size(); ++i) {
        const render::SoundfontPreset& p = presets[i];
        // A tab never occurs in a name (controls show as '?'): what follows it is no part of it.
        const std::string reason = render::unselectableReason(presets, i);
        std::printf("%d %d %s%s\n", p.bank, p.preset, p.name.c_str(),
                    reason.empty() ? "" : ("\tnot selectable: " + reason).c_str());
    }
    return 0;
}

const bool registered =
    registerCommand({"sf2", "sf2 FILE                 list the presets: BANK PRESET NAME", runSf2,
                     "Lists the presets of a SoundFont 2 file, one line per preset header:\n"
                     "\"BANK PRESET NAME\", sorted by bank, then preset, then file order; a\n"
                     "control character in a name, or a byte of no UTF-8 character, shows as\n"
                     "'?'. A preset the sample loader cannot select is marked after a tab:\n"
                     "\"<tab>not selectable: REASON\". A path that is not a regular file, a file\n"
                     "of 2 GB or more (too large for the loader), a file that is not a\n"
                     "SoundFont, or one in which no preset is found, is an error: one line on\n"
                     "stderr, exit status 1.\n"});

} // namespace
} // namespace plughost::cli
