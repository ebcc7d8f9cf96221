#include "host/render/SoundfontPresets.h"

#include "host/common/FileServices.h"
#include "host/common/InputFile.h"
#include "host/render/FileSource.h"

#include "sf2/PresetRule.h"
#include "sf2/Records.h"
#include "sf2/Riff.h"
#include "sf2/Zones.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <utility>

namespace plughost::render {

namespace {

// The chunks of the preset data the host reads: the last of each under a "pdta" list.
constexpr std::array<uint32_t, 9> kPresetDataChunks = {
    sf2::fourcc("phdr"), sf2::fourcc("pbag"), sf2::fourcc("pgen"),
    sf2::fourcc("inst"), sf2::fourcc("ibag"), sf2::fourcc("igen"),
    sf2::fourcc("shdr"), sf2::fourcc("pmod"), sf2::fourcc("imod")};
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
    const sf2::PinNumbers wanted = sf2::numbersPicked(bank, preset);
    const auto first =
        std::lower_bound(presets.begin(), presets.end(), std::pair(wanted.bank, wanted.preset),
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

std::vector<SoundfontPreset> stackPresets(const std::vector<std::vector<SoundfontPreset>>& files) {
    std::vector<SoundfontPreset> stack;
    for (size_t f = 0; f < files.size(); ++f) {
        for (SoundfontPreset p : files[f]) {
            p.file = static_cast<int>(f);
            stack.push_back(std::move(p));
        }
    }
    // By bank and preset, then file, then the file's order: the first of equal numbers is the
    // first file's first.
    std::stable_sort(stack.begin(), stack.end(),
                     [](const SoundfontPreset& a, const SoundfontPreset& b) {
                         return a.bank != b.bank ? a.bank < b.bank : a.preset < b.preset;
                     });
    return stack;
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
        &data.phdr, &data.pbag, &data.pgen, &data.inst, &data.ibag,
        &data.igen, &data.shdr, &data.pmod, &data.imod};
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

sf2::PresetData recordsOf(const PresetData& data) {
    const auto chunk = [](const std::vector<uint8_t>& body, uint32_t recordSize) {
        return sf2::RecordChunk{body.data(), uint32_t(body.size() / recordSize)};
    };
    sf2::PresetData records;
    records.phdr = chunk(data.phdr, sf2::kPhdrSize);
    records.pbag = chunk(data.pbag, sf2::kPbagSize);
    records.pgen = chunk(data.pgen, sf2::kPgenSize);
    records.inst = chunk(data.inst, sf2::kInstSize);
    records.ibag = chunk(data.ibag, sf2::kIbagSize);
    records.igen = chunk(data.igen, sf2::kIgenSize);
    records.shdr = chunk(data.shdr, sf2::kShdrSize);
    records.pmod = chunk(data.pmod, sf2::kPmodSize);
    records.imod = chunk(data.imod, sf2::kImodSize);
    return records;
}

namespace {

// A key and velocity range: the rectangle of the count grid a zone (or a pair) covers.
struct Rectangle {
    int lowKey, highKey, lowVelocity, highVelocity;
};

Rectangle clipped(const sf2::ZoneGenerators& z) {
    return {std::max(z.lowKey, 0), std::min(z.highKey, 127), std::max(z.lowVelocity, 0),
            std::min(z.highVelocity, 127)};
}

// How many pairs of zones cover each key and velocity: each pair adds its rectangle to a
// 129 x 129 difference array (four corners), summed once at the end, so the grid costs 128 x 128
// whatever the pairs.
class CoverCount {
public:
    CoverCount() : grid_(size_t(kSide) * kSide, 0) {}

    void add(const Rectangle& r) {
        ++added_;
        cell(r.lowKey, r.lowVelocity) += 1;
        cell(r.lowKey, r.highVelocity + 1) -= 1;
        cell(r.highKey + 1, r.lowVelocity) -= 1;
        cell(r.highKey + 1, r.highVelocity + 1) += 1;
    }
    uint64_t added() const { return added_; }

    // The most pairs over any one key and velocity (sums the array in place).
    int64_t most() {
        int64_t most = 0;
        for (int k = 0; k < kSide; ++k) {
            for (int v = 0; v < kSide; ++v) {
                int64_t& c = cell(k, v);
                c += (k > 0 ? cell(k - 1, v) : 0) + (v > 0 ? cell(k, v - 1) : 0) -
                     (k > 0 && v > 0 ? cell(k - 1, v - 1) : 0);
                most = std::max(most, c);
            }
        }
        return most;
    }

private:
    static constexpr int kSide = 129;
    int64_t& cell(int key, int velocity) { return grid_[size_t(key) * kSide + size_t(velocity)]; }
    std::vector<int64_t> grid_;
    uint64_t added_ = 0;
};

// The key and velocity ranges of the zones of an instrument that make a layer (a sample that is
// not in ROM).
std::vector<Rectangle> soundingZones(const sf2::PresetData& records, int instrument) {
    std::vector<Rectangle> zones;
    for (const sf2::ZoneGenerators& iz :
         sf2::zonesOf(records, sf2::Level::Instrument, uint32_t(instrument))) {
        sf2::SampleHeader sample;
        const bool rom = records.sampleHeader(uint32_t(iz.link), sample) &&
                         (sample.sampleType & sf2::kSampleRom) != 0;
        if (iz.link >= 0 && !rom) {
            zones.push_back(clipped(iz));
        }
    }
    return zones;
}

} // namespace

int32_t mostLayersPerNote(const sf2::PresetData& records, uint32_t index, bool& complete) {
    CoverCount count;
    // Once more pairs cover a cell than kMostLayersPerNote for every cell, some cell exceeds it.
    constexpr uint64_t kCertain = uint64_t(kMostLayersPerNote) * 128 * 128;
    uint64_t weighed = 0;
    complete = true;
    std::map<int, std::vector<Rectangle>> instruments; // the sounding zones of each instrument
    for (const sf2::ZoneGenerators& pz : sf2::zonesOf(records, sf2::Level::Preset, index)) {
        if (pz.link < 0 || !complete) {
            continue;
        }
        auto [zones, added] = instruments.try_emplace(pz.link);
        if (added) {
            zones->second = soundingZones(records, pz.link);
        }
        const Rectangle p = clipped(pz);
        for (const Rectangle& i : zones->second) {
            if (++weighed > kMostZonePairs || count.added() > kCertain) {
                complete = false;
                break;
            }
            const Rectangle r{std::max(p.lowKey, i.lowKey), std::min(p.highKey, i.highKey),
                              std::max(p.lowVelocity, i.lowVelocity),
                              std::min(p.highVelocity, i.highVelocity)};
            if (r.lowKey <= r.highKey && r.lowVelocity <= r.highVelocity) {
                count.add(r);
            }
        }
    }
    return int32_t(std::min<int64_t>(count.most(), INT32_MAX));
}

} // namespace plughost::render
