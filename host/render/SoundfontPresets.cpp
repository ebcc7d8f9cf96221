#include "host/render/SoundfontPresets.h"

#include "host/common/FileServices.h"
#include "host/common/InputFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace plughost::patch {

namespace {

constexpr size_t kPresetHeaderSize = 38;
constexpr std::array<const char*, 7> kPresetDataChunks = {"phdr", "pbag", "pgen", "inst",
                                                          "ibag", "igen", "shdr"};
constexpr int kMaxListDepth = 29;

uint32_t u32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
uint16_t u16(const uint8_t* b) {
    return uint16_t(b[0] | b[1] << 8);
}
bool isId(const uint8_t* b, const char* id) {
    return std::equal(id, id + 4, b);
}

// Random-access reads from a file image or an open file: the walk reads chunk headers and the
// preset headers only, so a large SoundFont is never read whole.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Reads n bytes at offset; false when they are not all there.
    virtual bool read(uint64_t offset, size_t n, uint8_t* out) = 0;
};

class ImageSource final : public ByteSource {
public:
    explicit ImageSource(const std::vector<uint8_t>& image) : image_(image) {}
    uint64_t size() const override { return image_.size(); }
    bool read(uint64_t offset, size_t n, uint8_t* out) override {
        if (offset > image_.size() || n > image_.size() - offset) {
            return false;
        }
        std::copy_n(image_.begin() + std::ptrdiff_t(offset), n, out);
        return true;
    }

private:
    const std::vector<uint8_t>& image_;
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(common::InputFile& in) : in_(in) {}
    uint64_t size() const override { return in_.size(); }
    bool read(uint64_t offset, size_t n, uint8_t* out) override {
        return in_.readAt(offset, out, n);
    }

private:
    common::InputFile& in_;
};

// Walks chunks the way the plug-in's reader does and keeps the body range of the last "phdr"
// under a "pdta" list, and of the last of each other preset-data chunk.
class PresetHeaderFinder {
public:
    explicit PresetHeaderFinder(ByteSource& source) : source_(source) {}

    void walk(uint64_t begin, uint64_t end, bool inPdta, int depth) {
        uint64_t at = begin;
        uint8_t header[8];
        while (at + 8 <= end && source_.read(at, 8, header)) {
            const uint64_t body = at + 8;
            const uint64_t size = std::min<uint64_t>(u32(header + 4), source_.size() - body);
            at = body + size + (size & 1);
            if (!isId(header, "LIST")) {
                if (inPdta && isId(header, "phdr")) {
                    phdrAt = body;
                    phdrSize = size;
                }
                if (inPdta) {
                    for (size_t k = 0; k < kPresetDataChunks.size(); ++k) {
                        if (isId(header, kPresetDataChunks[k])) {
                            chunks[k] = {body, size};
                        }
                    }
                }
                continue;
            }
            uint8_t type[4];
            if (size >= 4 && depth < kMaxListDepth && source_.read(body, 4, type)) {
                walk(body + 4, body + size, isId(type, "pdta"), depth + 1);
            }
            // Some writers leave out the pad byte after an odd-sized list (compressed SoundFonts
            // after their sample list): the unpadded end counts where only it starts a chunk.
            if ((size & 1) && !startsChunk(at, end) && startsChunk(body + size, end)) {
                at = body + size;
            }
        }
    }

    uint64_t phdrAt = 0;
    uint64_t phdrSize = 0;
    std::array<std::pair<uint64_t, uint64_t>, kPresetDataChunks.size()>
        chunks{}; // body, size; by kPresetDataChunks

private:
    // A header of four printable characters whose size stays inside [.., end).
    bool startsChunk(uint64_t at, uint64_t end) {
        uint8_t header[8];
        if (at + 8 > end || !source_.read(at, 8, header)) {
            return false;
        }
        const bool printable =
            std::all_of(header, header + 4, [](uint8_t c) { return c >= 0x20 && c <= 0x7E; });
        return printable && u32(header + 4) <= end - at - 8;
    }

    ByteSource& source_;
};

bool readPresets(ByteSource& source, std::vector<SoundfontPreset>& presets) {
    presets.clear();
    uint8_t head[12];
    if (!source.read(0, 12, head) || !isId(head, "RIFF") || !isId(head + 8, "sfbk")) {
        return false;
    }
    const uint64_t formEnd = 8 + std::min<uint64_t>(u32(head + 4), source.size() - 8);
    PresetHeaderFinder finder(source);
    finder.walk(12, formEnd, false, 0);

    const uint64_t count = finder.phdrSize / kPresetHeaderSize;
    std::vector<uint8_t> records(size_t(count * kPresetHeaderSize));
    if (count == 0 || !source.read(finder.phdrAt, records.size(), records.data())) {
        return true;
    }
    for (size_t i = 0; i + 1 < count; ++i) {
        const uint8_t* r = records.data() + i * kPresetHeaderSize;
        std::string name;
        for (size_t k = 0; k < 20 && r[k] != 0; ++k) {
            name.push_back(r[k] < 0x20 || r[k] == 0x7F ? '?' : char(r[k]));
        }
        presets.push_back({u16(r + 22), u16(r + 20), i, name});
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
    const int wantedPreset = int8_t(preset);
    const int wantedBank = int16_t(bank);
    if (wantedPreset < 0 || wantedBank < 0) {
        return nullptr; // a header's numbers are never negative
    }
    // Sorted by bank, preset, then file order: the first of equal numbers is the file's first.
    for (const SoundfontPreset& p : presets) {
        if (p.preset == wantedPreset && p.bank == wantedBank) {
            return &p;
        }
    }
    return nullptr;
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
    ImageSource source(file);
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
    uint8_t head[12];
    if (!source.read(0, 12, head) || !isId(head, "RIFF") || !isId(head + 8, "sfbk")) {
        return false;
    }
    const uint64_t formEnd = 8 + std::min<uint64_t>(u32(head + 4), source.size() - 8);
    PresetHeaderFinder finder(source);
    finder.walk(12, formEnd, false, 0);
    std::array<std::vector<uint8_t>*, kPresetDataChunks.size()> out = {
        &data.phdr, &data.pbag, &data.pgen, &data.inst, &data.ibag, &data.igen, &data.shdr};
    for (size_t k = 0; k < out.size(); ++k) {
        const auto [at, length] = finder.chunks[k];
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

} // namespace plughost::patch
