#include "bench/survey/PhdrReader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace survey {
namespace {

constexpr size_t kPhdrRecord = 38;

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

bool isFourcc(const uint8_t* p) {
    for (int i = 0; i < 4; ++i) {
        if (p[i] < 0x20 || p[i] > 0x7E) {
            return false;
        }
    }
    return true;
}

struct Chunk {
    const uint8_t* id;
    const uint8_t* body;
    size_t size;
};

// Walks the chunks of [begin, end). An odd-sized chunk is normally followed by a zero pad byte,
// but some writers (the compressed SF3 files among them) leave it out: where the byte after the
// chunk is not zero and starts a readable chunk id, the next chunk starts right there.
template <typename Visit> void walkChunks(const uint8_t* begin, const uint8_t* end, Visit visit) {
    const uint8_t* p = begin;
    while (end - p >= 8) {
        const size_t size = std::min<size_t>(le32(p + 4), size_t(end - p - 8));
        visit(Chunk{p, p + 8, size});
        const uint8_t* next = p + 8 + size;
        if ((size & 1) != 0 && next < end) {
            const bool padOmitted = *next != 0 && end - next >= 4 && isFourcc(next);
            next += padOmitted ? 0 : 1;
        }
        p = next;
    }
}

bool isId(const uint8_t* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

} // namespace

bool readPresetHeaders(const std::string& path, std::vector<PresetHeader>& presets,
                       std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    if (file.size() < 12 || !isId(file.data(), "RIFF") || !isId(file.data() + 8, "sfbk")) {
        error = path + " is not a RIFF sfbk file";
        return false;
    }
    const uint8_t* formEnd =
        file.data() + std::min<size_t>(file.size(), 8 + size_t(le32(&file[4])));
    const uint8_t* phdr = nullptr;
    size_t phdrSize = 0;
    walkChunks(file.data() + 12, formEnd, [&](const Chunk& c) {
        if (!isId(c.id, "LIST") || c.size < 4 || !isId(c.body, "pdta")) {
            return;
        }
        walkChunks(c.body + 4, c.body + c.size, [&](const Chunk& sub) {
            if (isId(sub.id, "phdr")) {
                phdr = sub.body;
                phdrSize = sub.size;
            }
        });
    });
    if (phdr == nullptr) {
        error = path + " has no pdta/phdr chunk";
        return false;
    }
    presets.clear();
    const size_t records = phdrSize / kPhdrRecord;
    for (size_t r = 0; r + 1 < records; ++r) { // the last record is the terminal one
        const uint8_t* rec = phdr + r * kPhdrRecord;
        PresetHeader h;
        for (size_t k = 0; k < 20 && rec[k] != 0; ++k) {
            h.name.push_back(rec[k] < 0x20 || rec[k] == 0x7F ? '?' : char(rec[k]));
        }
        h.preset = le16(rec + 20);
        h.bank = le16(rec + 22);
        presets.push_back(std::move(h));
    }
    return true;
}

} // namespace survey
