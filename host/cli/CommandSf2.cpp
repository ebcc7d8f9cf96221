// plughost sf2 FILE
// Lists the presets of a SoundFont 2 file, one line per preset header (the terminal one left out):
// "BANK PRESET NAME", sorted by bank, then preset, then file order. The name is the header's bytes
// up to the first zero, at most 20; control bytes in it are shown as '?' so each preset stays on
// one line. A file that is not a SoundFont gets one line on stderr and exit status 1.
//
// The host reads the file itself, the way the walk in the plug-in does: chunks are found by the
// type of their enclosing LIST, odd-sized chunks carry a pad byte, a later "phdr" replaces an
// earlier one, sizes are cut to the file and lists nested deeper than 29 are stepped over.
#include "host/cli/Command.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace plughost {
namespace {

constexpr size_t kPresetHeaderSize = 38;
constexpr int kMaxListDepth = 29;

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}
uint16_t u16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}
bool isId(const std::vector<uint8_t>& b, size_t at, const char* id) {
    return std::equal(id, id + 4, b.begin() + std::ptrdiff_t(at));
}

// Walks the chunks in [begin, end) whose enclosing list has type listType; keeps the body range
// of the last "phdr" under a "pdta" list.
void findPresetHeaders(const std::vector<uint8_t>& file, size_t begin, size_t end, bool inPdta,
                       int depth, size_t& phdrAt, size_t& phdrSize) {
    size_t at = begin;
    while (at + 8 <= end) {
        const size_t body = at + 8;
        const size_t size = std::min<size_t>(u32(file, at + 4), file.size() - body);
        if (isId(file, at, "LIST")) {
            if (size >= 4 && depth < kMaxListDepth) {
                findPresetHeaders(file, body + 4, body + size, isId(file, body, "pdta"), depth + 1,
                                  phdrAt, phdrSize);
            }
        } else if (inPdta && isId(file, at, "phdr")) {
            phdrAt = body;
            phdrSize = size;
        }
        at = body + size + (size & 1);
    }
}

struct Preset {
    int bank;
    int preset;
    size_t order;
    std::string name;
};

int runSf2(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: plughost sf2 FILE\n");
        return 2;
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "plughost sf2: cannot open %s\n", args[0].c_str());
        return 1;
    }
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (file.size() < 12 || !isId(file, 0, "RIFF") || !isId(file, 8, "sfbk")) {
        std::fprintf(stderr, "plughost sf2: %s is not a SoundFont 2 file\n", args[0].c_str());
        return 1;
    }
    const size_t formEnd = 8 + std::min<size_t>(u32(file, 4), file.size() - 8);
    size_t phdrAt = 0;
    size_t phdrSize = 0;
    findPresetHeaders(file, 12, formEnd, false, 0, phdrAt, phdrSize);

    std::vector<Preset> presets;
    const size_t count = phdrSize / kPresetHeaderSize;
    for (size_t i = 0; i + 1 < count; ++i) {
        const size_t r = phdrAt + i * kPresetHeaderSize;
        std::string name;
        for (size_t k = 0; k < 20 && file[r + k] != 0; ++k) {
            const char c = char(file[r + k]);
            name.push_back(file[r + k] < 0x20 || file[r + k] == 0x7F ? '?' : c);
        }
        presets.push_back({u16(file, r + 22), u16(file, r + 20), i, name});
    }
    std::stable_sort(presets.begin(), presets.end(), [](const Preset& a, const Preset& b) {
        return a.bank != b.bank ? a.bank < b.bank : a.preset < b.preset;
    });
    for (const Preset& p : presets) {
        std::printf("%d %d %s\n", p.bank, p.preset, p.name.c_str());
    }
    return 0;
}

const bool registered =
    registerCommand({"sf2", "sf2 FILE                 list the presets: BANK PRESET NAME", runSf2});

} // namespace
} // namespace plughost
