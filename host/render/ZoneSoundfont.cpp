/*
 * Builds a SoundFont image around the original file's sample data without copying that data into
 * memory. open finds the original's "smpl" body and keeps its sample headers, add collects
 * distinct zones and counts the generators they need, and finish lays out the head and tail bytes.
 * readAt then serves any byte range, copying the head and tail from memory and reading sample
 * bytes from the original at the matching offset. Zones must be added before finish; readAt fails
 * until finish has run, and add refuses new zones afterwards.
 */
#include "host/render/ZoneSoundfont.h"

#include "host/common/InputFile.h"
#include "host/render/FileSource.h"
#include "sf2/Generators.h"
#include "sf2/Records.h"
#include "sf2/Riff.h"

#include <algorithm>
#include <cstring>

namespace plughost::render {

namespace {

// RIFF and SoundFont fields are little-endian, so the low byte goes first.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void putId(std::vector<uint8_t>& out, const char (&id)[5]) {
    put32(out, sf2::fourcc(id));
}
// Always writes exactly kNameSize bytes with the last one 0, so a longer name is cut to kNameSize
// - 1 characters and stays terminated.
void putName(std::vector<uint8_t>& out, const std::string& name) {
    for (size_t k = 0; k < sf2::kNameSize; ++k) {
        out.push_back(k + 1 < sf2::kNameSize && k < name.size() ? uint8_t(name[k]) : uint8_t(0));
    }
}
// The size field holds the unpadded body size, while an odd body gets one pad byte so the next
// chunk starts on an even offset; a 3-byte body takes 8 + 4 bytes.
void putChunk(std::vector<uint8_t>& out, const char (&id)[5], const std::vector<uint8_t>& body) {
    putId(out, id);
    put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) {
        out.push_back(0);
    }
}

} // namespace

bool ZoneSoundfont::open(const std::string& path, const std::vector<uint8_t>& sampleHeaders) {
    common::InputFile in;
    std::string why;
    if (!in.open(path, why)) {
        return false;
    }
    FileSource source(in);
    sf2::RiffWalker walker;
    sf2::Chunk form;
    if (!walker.open(source, form) || form.type != sf2::fourcc("sfbk")) {
        return false;
    }
    bool found = false;
    // The last "smpl" under "sdta", as the plug-in's reader takes it.
    walker.walk([&](const sf2::Chunk& chunk, uint32_t parentType) {
        if (parentType == sf2::fourcc("sdta") && chunk.id == sf2::fourcc("smpl")) {
            sampleOffset_ = chunk.dataOffset;
            sampleSize_ = chunk.size;
            found = true;
        }
    });
    // The path is kept so readAt can reopen the original for sample bytes; it is stored even when
    // no sample chunk was found.
    path_ = path;
    sampleHeaders_ = sampleHeaders;
    return found;
}

int32_t ZoneSoundfont::find(const PlayerZone& zone) const {
    const auto it = numbers_.find(zone);
    return it != numbers_.end() ? it->second : -1;
}

namespace {

// The zone's generators as the file stores them: those away from their default, the sample last.
template <class Put> void forEachGenerator(const PlayerZone& zone, Put put) {
    for (size_t k = 0; k < PlayerZone::kGenerators.size(); ++k) {
        const uint16_t g = PlayerZone::kGenerators[k];
        // Amounts are cast bit for bit, so a negative offset is written in its two's-complement
        // form.
        if (zone.values[k] != sf2::defaultAmount(g)) {
            put(g, static_cast<uint16_t>(zone.values[k]));
        }
    }
    // Written unconditionally, so each zone takes at least one generator.
    put(uint16_t(sf2::GEN_SAMPLE_ID), zone.sample);
}

int32_t generatorCount(const PlayerZone& zone) {
    int32_t n = 0;
    forEachGenerator(zone, [&](uint16_t, uint16_t) { ++n; });
    return n;
}

} // namespace

int32_t ZoneSoundfont::add(const PlayerZone& zone) {
    // Looking up first means a zone added earlier still gets its number after the file is full or
    // finished.
    if (const int32_t known = find(zone); known >= 0) {
        return known;
    }
    const int32_t gens = generatorCount(zone);
    // Both limits stop one short of kMostZones because the terminal preset bag and instrument bag
    // take indices n and the total generator count, which must still fit in 16 bits.
    if (finished_ || zones() >= kMostZones - 1 || generators_ + gens >= kMostZones - 1) {
        return -1;
    }
    // The number is the zone's index in zones_, which finish turns into preset and instrument z.
    const int32_t number = zones();
    zones_.push_back(zone);
    numbers_.emplace(zone, number);
    generators_ += gens;
    return number;
}

void ZoneSoundfont::finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    const auto n = static_cast<uint32_t>(zones_.size());
    std::vector<uint8_t> phdr, pbag, pgen, inst, ibag, igen;
    const std::vector<uint8_t> noModulators(sf2::kPmodSize, 0); // the terminal record alone
    uint32_t generator = 0;
    for (uint32_t z = 0; z < n; ++z) {
        putName(phdr, "zone " + std::to_string(z));
        // Zone 130, for example, becomes bank 1, preset 2.
        put16(phdr, z % 128); // preset
        put16(phdr, z / 128); // bank
        put16(phdr, z);       // first bag
        put32(phdr, 0);       // library, genre, morphology
        put32(phdr, 0);
        put32(phdr, 0);
        put16(pbag, z); // one generator, no modulator
        put16(pbag, 0);
        put16(pgen, sf2::GEN_INSTRUMENT);
        put16(pgen, z);
        putName(inst, "zone " + std::to_string(z));
        put16(inst, z);
        // The bag's generator index is the running total so far, so bag z covers the igen records
        // up to the next bag's index.
        put16(ibag, generator);
        put16(ibag, 0);
        forEachGenerator(zones_[z], [&](uint16_t g, uint16_t amount) {
            put16(igen, g);
            put16(igen, amount);
            ++generator;
        });
    }
    // The terminal records point one past the last real entry (bag n, generator total), closing
    // the previous record's range.
    putName(phdr, "EOP");
    put16(phdr, 0);
    put16(phdr, 0);
    put16(phdr, n);
    for (int k = 0; k < 3; ++k) {
        put32(phdr, 0);
    }
    put16(pbag, n);
    put16(pbag, 0);
    put32(pgen, 0);
    putName(inst, "EOI");
    put16(inst, n);
    put16(ibag, generator);
    put16(ibag, 0);
    put32(igen, 0);

    std::vector<uint8_t> pdta;
    putId(pdta, "pdta");
    putChunk(pdta, "phdr", phdr);
    putChunk(pdta, "pbag", pbag);
    putChunk(pdta, "pmod", noModulators);
    putChunk(pdta, "pgen", pgen);
    putChunk(pdta, "inst", inst);
    putChunk(pdta, "ibag", ibag);
    putChunk(pdta, "imod", noModulators);
    putChunk(pdta, "igen", igen);
    putChunk(pdta, "shdr", sampleHeaders_);

    // For a 1001-byte sample body, samplePad is 1 and sdtaSize is 4 + 8 + 1001 + 1 = 1014; the pad
    // byte opens tail_ so the sample bytes stay untouched between head and tail.
    const uint64_t samplePad = sampleSize_ % 2;
    const uint64_t sdtaSize = 4 + 8 + sampleSize_ + samplePad;
    tail_.clear();
    if (samplePad != 0) {
        tail_.push_back(0);
    }
    putId(tail_, "LIST");
    put32(tail_, static_cast<uint32_t>(pdta.size()));
    tail_.insert(tail_.end(), pdta.begin(), pdta.end());

    head_.clear();
    putId(head_, "RIFF");
    // Counts the form type, the sdta list with its 8-byte header, and the pdta list with its
    // 8-byte header; pdta already includes its own "pdta" type.
    put32(head_, static_cast<uint32_t>(4 + 8 + sdtaSize + 8 + pdta.size()));
    putId(head_, "sfbk");
    putId(head_, "LIST");
    put32(head_, static_cast<uint32_t>(sdtaSize));
    putId(head_, "sdta");
    putId(head_, "smpl");
    put32(head_, static_cast<uint32_t>(sampleSize_));
}

uint64_t ZoneSoundfont::size() const {
    return head_.size() + sampleSize_ + tail_.size();
}

bool ZoneSoundfont::readAt(uint64_t offset, void* out, size_t n) const {
    // Written as n > size() - offset so that offset + n cannot overflow; any range past the end is
    // refused.
    if (!finished_ || offset > size() || n > size() - offset) {
        return false;
    }
    auto* to = static_cast<uint8_t*>(out);
    // The head and the tail from memory, the samples from the original file.
    const auto copyFrom = [&](const std::vector<uint8_t>& part, uint64_t partStart) {
        const uint64_t partEnd = partStart + part.size();
        const uint64_t from = std::max(offset, partStart);
        const uint64_t to_ = std::min<uint64_t>(offset + n, partEnd);
        if (from < to_) {
            std::memcpy(to + (from - offset), part.data() + (from - partStart), to_ - from);
        }
    };
    copyFrom(head_, 0);
    copyFrom(tail_, head_.size() + sampleSize_);
    const uint64_t samplesStart = head_.size();
    const uint64_t from = std::max(offset, samplesStart);
    const uint64_t end = std::min<uint64_t>(offset + n, samplesStart + sampleSize_);
    if (from < end) {
        // The original is reopened for each read that touches sample bytes; if that fails, false
        // is returned even though head or tail bytes may already be in out.
        common::InputFile in;
        std::string why;
        if (!in.open(path_, why) ||
            !in.readAt(sampleOffset_ + (from - samplesStart), to + (from - offset), end - from)) {
            return false;
        }
    }
    return true;
}

} // namespace plughost::render
