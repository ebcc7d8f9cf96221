// plughost sf2 FILE [FILE...]
// Lists the presets of a SoundFont 2 file (of each, for a stack as render takes it), one line per
// preset header (the terminal one left out): "BANK PRESET NAME", sorted by bank, then preset, then
// file order. The name is the header's bytes up to the first zero, at most 20, as valid UTF-8 on
// one line: a control character shows as '?', and so does each byte that is no part of a UTF-8
// character (sf2::nameText). A file that is not a SoundFont, or one in which no preset is found (no
// "phdr", only its terminal record, or chunks that do not lead to it), gets one line on stderr and
// exit status 1: an empty list would look like success. So does a path that is not a regular file
// (the line says what it is) and a file of 2 GB or more, which the loader cannot take.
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

// The presets of one file; false (with the line on stderr) when it has none to list.
bool readFile(const std::string& path, std::vector<render::SoundfontPreset>& presets) {
    std::string why;
    switch (render::readSoundfontPresets(path, presets, why)) {
    case render::PresetReadStatus::CannotOpen:
        std::fprintf(stderr, "plughost sf2: cannot open %s: %s\n", path.c_str(), why.c_str());
        return false;
    case render::PresetReadStatus::TooLargeForLoader:
        std::fprintf(stderr, "plughost sf2: %s is %s\n", path.c_str(), why.c_str());
        return false;
    case render::PresetReadStatus::NotSoundfont:
        std::fprintf(stderr, "plughost sf2: %s is not a SoundFont 2 file\n", path.c_str());
        return false;
    case render::PresetReadStatus::Ok:
        break;
    }
    if (presets.empty()) {
        std::fprintf(stderr, "plughost sf2: %s holds no presets\n", path.c_str());
        return false;
    }
    return true;
}

int runSf2(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: plughost sf2 FILE [FILE...]\n");
        return 2;
    }
    std::vector<std::vector<render::SoundfontPreset>> files(args.size());
    for (size_t f = 0; f < args.size(); ++f) {
        if (!readFile(args[f], files[f])) {
            return 1;
        }
    }
    // A stack: which file each preset plays from.
    const std::vector<render::SoundfontPreset> stack = render::stackPresets(files);
    for (size_t f = 0; f < files.size(); ++f) {
        if (files.size() > 1) {
            std::printf("%s%s:\n", f > 0 ? "\n" : "", args[f].c_str());
        }
        const std::vector<render::SoundfontPreset>& presets = files[f];
        for (size_t i = 0; i < presets.size(); ++i) {
            const render::SoundfontPreset& p = presets[i];
            // A tab never occurs in a name (controls show as '?'): what follows it is no part of
            // it.
            std::string reason = render::unselectableReason(presets, i);
            const render::SoundfontPreset* played =
                render::loaderSelection(stack, p.bank, p.preset);
            if (reason.empty() && played != nullptr && played->file != int(f)) {
                reason = "the stack plays " + args[size_t(played->file)] + "'s";
            }
            std::printf("%d %d %s%s\n", p.bank, p.preset, p.name.c_str(),
                        reason.empty() ? "" : ("\tnot selectable: " + reason).c_str());
        }
    }
    return 0;
}

const bool registered =
    registerCommand({"sf2", "sf2 FILE [FILE...]       list the presets: BANK PRESET NAME", runSf2,
                     "Lists the presets of a SoundFont 2 file, one line per preset header:\n"
                     "\"BANK PRESET NAME\", sorted by bank, then preset, then file order; a\n"
                     "control character in a name, or a byte of no UTF-8 character, shows as\n"
                     "'?'. A preset the sample loader cannot select is marked after a tab:\n"
                     "\"<tab>not selectable: REASON\". A path that is not a regular file, a file\n"
                     "of 2 GB or more (too large for the loader), a file that is not a\n"
                     "SoundFont, or one in which no preset is found, is an error: one line on\n"
                     "stderr, exit status 1.\n"
                     "Several files are a stack, as render --sf2 A --sf2 B takes them: each\n"
                     "listing follows a \"FILE:\" line, and a preset an earlier file has is\n"
                     "marked \"<tab>not selectable: the stack plays FILE's\".\n"});

} // namespace
} // namespace plughost::cli
