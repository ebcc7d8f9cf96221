/*
 * Reads the preset list of a SoundFont 2 file. The file must start with a RIFF "sfbk" header; the
 * chunk tree is then walked recursively to find the "phdr" chunk inside the "pdta" list. Each
 * 38-byte preset record there becomes a name, a bank, a preset number and its record index, and
 * the list is sorted by bank and then preset. readSoundfontPresets loads the whole file into
 * memory and turns each failure into a status; parseSoundfontPresets works on bytes already in
 * memory.
 */
#include "host/patch/SoundfontPresets.h"

#include <algorithm>
#include <fstream>

namespace plughost::patch {

namespace {

constexpr size_t kPresetHeaderSize = 38;
constexpr int kMaxListDepth = 29;

// Little-endian read; the caller must make sure that bytes at through at + 3 exist.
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

// Walks the chunks in [begin, end); keeps the body range of the last "phdr" under a "pdta" list.
void findPresetHeaders(const std::vector<uint8_t>& file, size_t begin, size_t end, bool inPdta,
                       int depth, size_t& phdrAt, size_t& phdrSize) {
    size_t at = begin;
    while (at + 8 <= end) {
        const size_t body = at + 8;
        // The declared length is clamped to the bytes that remain, so a chunk that claims too much
        // cannot reach past the buffer: a claim of 1000 with 200 bytes after the header gives 200.
        const size_t size = std::min<size_t>(u32(file, at + 4), file.size() - body);
        if (isId(file, at, "LIST")) {
            // A LIST body begins with its four-byte list type, which decides inPdta for everything
            // nested in it; the depth cap stops the recursion on deeply nested input.
            if (size >= 4 && depth < kMaxListDepth) {
                findPresetHeaders(file, body + 4, body + size, isId(file, body, "pdta"), depth + 1,
                                  phdrAt, phdrSize);
            }
        } else if (inPdta && isId(file, at, "phdr")) {
            phdrAt = body;
            phdrSize = size;
        }
        // Chunks of odd size carry one pad byte, so a 5-byte body puts the next chunk at body + 6.
        at = body + size + (size & 1);
    }
}

} // namespace

bool parseSoundfontPresets(const std::vector<uint8_t>& file,
                           std::vector<SoundfontPreset>& presets) {
    presets.clear();
    if (file.size() < 12 || !isId(file, 0, "RIFF") || !isId(file, 8, "sfbk")) {
        return false;
    }
    // Chunks are searched only up to the end of the RIFF form, clamped to the file.
    const size_t formEnd = 8 + std::min<size_t>(u32(file, 4), file.size() - 8);
    size_t phdrAt = 0;
    size_t phdrSize = 0;
    findPresetHeaders(file, 12, formEnd, false, 0, phdrAt, phdrSize);

    // Only whole records count: 120 bytes give 3 records and drop the last 6 bytes.
    const size_t count = phdrSize / kPresetHeaderSize;
    // The SF2 standard ends the list with a terminal record, so the last one is skipped; zero or
    // one record gives an empty list that still returns true.
    for (size_t i = 0; i + 1 < count; ++i) {
        const size_t r = phdrAt + i * kPresetHeaderSize;
        std::string name;
        // A name is at most 20 bytes and stops at the first NUL; control bytes are shown as '?'.
        for (size_t k = 0; k < 20 && file[r + k] != 0; ++k) {
            const char c = char(file[r + k]);
            name.push_back(file[r + k] < 0x20 || file[r + k] == 0x7F ? '?' : c);
        }
        presets.push_back({u16(file, r + 22), u16(file, r + 20), i, name});
    }
    // The sort is stable, so presets with the same bank and number keep their file order.
    std::stable_sort(presets.begin(), presets.end(),
                     [](const SoundfontPreset& a, const SoundfontPreset& b) {
                         return a.bank != b.bank ? a.bank < b.bank : a.preset < b.preset;
                     });
    return true;
}

PresetReadStatus readSoundfontPresets(const std::string& path,
                                      std::vector<SoundfontPreset>& presets) {
    presets.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return PresetReadStatus::CannotOpen;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on failure and 0 for an empty file; either way the vector is empty, and
    // parsing then reports NotSoundfont.
    std::vector<uint8_t> file(size > 0 ? static_cast<size_t>(size) : 0);
    if (!in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()))) {
        return PresetReadStatus::CannotOpen;
    }
    return parseSoundfontPresets(file, presets) ? PresetReadStatus::Ok
                                                : PresetReadStatus::NotSoundfont;
}

} // namespace plughost::patch
