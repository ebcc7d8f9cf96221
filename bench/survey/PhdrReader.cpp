/*
 * Loads the whole SoundFont into memory, checks that its outer RIFF form is sfbk, lets the sf2
 * walker visit every chunk to find phdr under pdta, then decodes that chunk's fixed-size records
 * straight from the buffer. The callback only records a pointer into `file`, so `file` must stay
 * alive until the decoding loop ends.
 */
#include "bench/survey/PhdrReader.h"

#include "sf2/Records.h"
#include "sf2/Riff.h"

#include <fstream>
#include <iterator>

namespace survey {

bool readPresetHeaders(const std::string& path, std::vector<PresetHeader>& presets,
                       std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    sf2::MemorySource source(file.data(), file.size());
    sf2::RiffWalker walker;
    sf2::Chunk form;
    if (!walker.open(source, form) || form.type != sf2::fourcc("sfbk")) {
        error = path + " is not a RIFF sfbk file";
        return false;
    }
    const uint8_t* phdr = nullptr;
    size_t phdrSize = 0;
    // When several pdta/phdr chunks exist, the last one visited wins.
    walker.walk([&](const sf2::Chunk& chunk, uint32_t parentType) {
        if (parentType == sf2::fourcc("pdta") && chunk.id == sf2::fourcc("phdr")) {
            phdr = file.data() + chunk.dataOffset;
            phdrSize = chunk.size;
        }
    });
    if (phdr == nullptr) {
        error = path + " has no pdta/phdr chunk";
        return false;
    }
    presets.clear();
    // Integer division drops a trailing partial record; a chunk of fewer than two records yields
    // an empty list and still returns true.
    const size_t records = phdrSize / sf2::kPhdrSize;
    for (size_t r = 0; r + 1 < records; ++r) { // the last record is the terminal one
        const sf2::PresetHeader header = sf2::decodePresetHeader(phdr + r * sf2::kPhdrSize);
        PresetHeader h;
        h.name = sf2::nameText(header.name);
        h.preset = header.preset;
        h.bank = header.bank;
        presets.push_back(std::move(h));
    }
    return true;
}

} // namespace survey
