#include "host/render/SoundfontPresets.h"

#include "host/common/FileServices.h"
#include "host/common/InputFile.h"

#include "sf2/PresetRule.h"
#include "sf2/Records.h"
#include "sf2/Riff.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace plughost::render {

namespace {

// Random-access reads from an open file: the walk reads chunk headers and the preset headers
// only, so a large SoundFont is never read whole.
class FileSource final : public sf2::ByteSource {
public:
    explicit FileSource(common::InputFile& in) : in_(in) {}
    uint64_t size() const override { return in_.size(); }
    bool read(uint64_t offset, size_t n, uint8_t* out) override {
        return in_.readAt(offset, out, n);
    }

private:
    common::InputFile& in_;
};

// The chunks of the preset data the host reads: the last of each under a "pdta" list.
constexpr std::array<uint32_t, 7> kPresetDataChunks = {
    sf2::fourcc("phdr"), sf2::fourcc("pbag"), sf2::fourcc("pgen"), sf2::fourcc("inst"),
    sf2::fourcc("ibag"), sf2::fourcc("igen"), sf2::fourcc("shdr")};
constexpr size_t kPhdr = 0; // phdr's place in kPresetDataChunks
// Body offset and size, by kPresetDataChunks.
using ChunkPlaces = std::array<std::pair<uint64_t, uint64_t>, kPresetDataChunks.size()>;

// Body offset and size of each of kPresetDataChunks (0, 0 where the file has none); false when
// the source is not a SoundFont ("RIFF" form of type "sfbk").
bool findPresetDataChunks(sf2::ByteSource& source, ChunkPlaces& chunks) {
    chunks = {};
    sf2::RiffWalker walker;
    sf2::Chunk form;
    if (!walker.open(source, form) || form.type != sf2::fourcc("sfbk")) {
        return false;
    }
    walker.walk([&](const sf2::Chunk& chunk, uint32_t parentType) {
        if (parentType != sf2::fourcc("pdta")) {
            return;
        }
        for (size_t k = 0; k < kPresetDataChunks.size(); ++k) {
            if (chunk.id == kPresetDataChunks[k]) {
                chunks[k] = {chunk.dataOffset, chunk.size};
            }
        }
    });
    return true;
}

bool readPresets(sf2::ByteSource& source, std::vector<SoundfontPreset>& presets) {
    presets.clear();
    ChunkPlaces chunks;
    if (!findPresetDataChunks(source, chunks)) {
        return false;
    }
    const auto [phdrAt, phdrSize] = chunks[kPhdr];
    const uint64_t count = phdrSize / sf2::kPhdrSize;
    std::vector<uint8_t> records(size_t(count * sf2::kPhdrSize));
    if (count == 0 || !source.read(phdrAt, records.size(), records.data())) {
        return true;
    }
    for (size_t i = 0; i + 1 < count; ++i) {
        const sf2::PresetHeader h = sf2::decodePresetHeader(records.data() + i * sf2::kPhdrSize);
        presets.push_back({h.bank, h.preset, i, sf2::nameText(h.name)});
    }
    std::stable_sort(presets.begin(), presets.end(),
                     [](const SoundfontPreset& a, const SoundfontPreset& b) {
                         return a.bank != b.bank ? a.bank < b.bank : a.preset < b.preset;
                     });
    return true;
}

} // namespace

const SoundfontPreset* loaderSelection(const std::vector<SoundfontPreset>& presets, int32_t bank,
                                       int32_t preset) {
    // Sorted by bank, preset, then file order: the first of equal numbers is the file's first.
    // Only a header of the pins' low bits as signed numbers can match (sf2::presetMatches).
    const int32_t wantedBank = int16_t(bank);
    const int32_t wantedPreset = int8_t(preset);
    const auto first =
        std::lower_bound(presets.begin(), presets.end(), std::pair(wantedBank, wantedPreset),
                         [](const SoundfontPreset& p, const std::pair<int32_t, int32_t>& wanted) {
                             return std::pair(p.bank, p.preset) < wanted;
                         });
    if (first == presets.end() ||
        !sf2::presetMatches(uint16_t(first->bank), uint16_t(first->preset), bank, preset)) {
        return nullptr;
    }
    return &*first;
}

std::string unselectableReason(const std::vector<SoundfontPreset>& presets, size_t i) {
    const SoundfontPreset& p = presets[i];
    if (p.preset > INT8_MAX) {
        return "the loader selects presets 0 to 127 only";
    }
    if (p.bank > INT16_MAX) {
        return "the loader selects banks 0 to 32767 only";
    }
    const SoundfontPreset* first = loaderSelection(presets, p.bank, p.preset);
    if (first != &p) {
        return "the loader selects the first " + std::to_string(p.bank) + ":" +
               std::to_string(p.preset) + " in the file, \"" + first->name + "\"";
    }
    return {};
}

bool parseSoundfontPresets(const std::vector<uint8_t>& file,
                           std::vector<SoundfontPreset>& presets) {
    sf2::MemorySource source(file.data(), file.size());
    return readPresets(source, presets);
}

PresetReadStatus readSoundfontPresets(const std::string& path,
                                      std::vector<SoundfontPreset>& presets, std::string& why) {
    presets.clear();
    common::InputFile in;
    if (!in.open(path, why)) {
        return PresetReadStatus::CannotOpen;
    }
    if (in.size() > common::kMaxHostFileBytes) {
        why = std::to_string(in.size()) +
              " bytes: the loader's 32-bit file size cannot hold a SoundFont of 2 GB or more";
        return PresetReadStatus::TooLargeForLoader;
    }
    FileSource source(in);
    return readPresets(source, presets) ? PresetReadStatus::Ok : PresetReadStatus::NotSoundfont;
}

bool readPresetData(const std::string& path, PresetData& data) {
    data = PresetData{};
    common::InputFile in;
    std::string why;
    if (!in.open(path, why)) {
        return false;
    }
    FileSource source(in);
    ChunkPlaces chunks;
    if (!findPresetDataChunks(source, chunks)) {
        return false;
    }
    std::array<std::vector<uint8_t>*, kPresetDataChunks.size()> out = {
        &data.phdr, &data.pbag, &data.pgen, &data.inst, &data.ibag, &data.igen, &data.shdr};
    for (size_t k = 0; k < out.size(); ++k) {
        const auto [at, length] = chunks[k];
        // The preset data is small (a few hundred kilobytes for a large General MIDI set); a
        // size beyond what any real file holds is refused rather than allocated.
        if (length > (64u << 20)) {
            return false;
        }
        out[k]->resize(size_t(length));
        if (length > 0 && !source.read(at, size_t(length), out[k]->data())) {
            return false;
        }
    }
    return true;
}

} // namespace plughost::render
