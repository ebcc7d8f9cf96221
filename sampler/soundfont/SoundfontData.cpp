#include "sampler/soundfont/SoundfontData.h"

#include "sampler/soundfont/CompressedSamples.h"
#include "sampler/soundfont/RiffChunkReader.h"

namespace sampler {

namespace {

uint16_t u16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The record at index, or null when the chunk is missing or too short.
const uint8_t* record(const std::unique_ptr<uint8_t[]>& chunk, uint32_t count, uint32_t size,
                      uint32_t index) {
    if (!chunk || index >= count) {
        return nullptr;
    }
    return chunk.get() + size_t(index) * size;
}

} // namespace

bool SoundfontData::presetHeader(uint32_t index, PresetHeader& out) const {
    const uint8_t* r = record(phdr, phdrCount, kPhdrSize, index);
    if (!r) {
        return false;
    }
    out.name = r;
    out.preset = u16(r + 20);
    out.bank = u16(r + 22);
    out.presetBagIndex = u16(r + 24);
    return true;
}

bool SoundfontData::presetBagGenIndex(uint32_t index, uint16_t& genIndex) const {
    const uint8_t* r = record(pbag, pbagCount, kPbagSize, index);
    if (!r) {
        return false;
    }
    genIndex = u16(r);
    return true;
}

bool SoundfontData::presetGenerator(uint32_t index, uint16_t& oper, uint16_t& amount) const {
    const uint8_t* r = record(pgen, pgenCount, kPgenSize, index);
    if (!r) {
        return false;
    }
    oper = u16(r);
    amount = u16(r + 2);
    return true;
}

bool SoundfontData::instrumentBagIndex(uint32_t index, uint16_t& bagIndex) const {
    const uint8_t* r = record(inst, instCount, kInstSize, index);
    if (!r) {
        return false;
    }
    bagIndex = u16(r + 20);
    return true;
}

bool SoundfontData::instrumentBagGenIndex(uint32_t index, uint16_t& genIndex) const {
    const uint8_t* r = record(ibag, ibagCount, kIbagSize, index);
    if (!r) {
        return false;
    }
    genIndex = u16(r);
    return true;
}

bool SoundfontData::instrumentGenerator(uint32_t index, uint16_t& oper, int16_t& amount) const {
    const uint8_t* r = record(igen, igenCount, kIgenSize, index);
    if (!r) {
        return false;
    }
    oper = u16(r);
    amount = int16_t(u16(r + 2));
    return true;
}

bool SoundfontData::sampleHeader(uint32_t index, SampleHeader& out) const {
    const uint8_t* r = record(shdr, shdrCount, kShdrSize, index);
    if (!r) {
        return false;
    }
    out.start = u32(r + 20);
    out.end = u32(r + 24);
    out.startLoop = u32(r + 28);
    out.endLoop = u32(r + 32);
    out.sampleRate = u32(r + 36);
    out.originalPitch = r[40];
    out.pitchCorrection = int8_t(r[41]);
    out.sampleLink = u16(r + 42);
    out.sampleType = u16(r + 44);
    return true;
}

uint8_t loadSoundfont(SoundfontData& data, mp::HostFile& file) {
    RiffChunkReader reader;
    uint32_t formType = 0;
    reader.openImage(file, &formType);
    if (formType != fourcc("sfbk")) {
        reader.clear();
        return 1;
    }
    const uint32_t sdta = fourcc("sdta");
    const uint32_t pdta = fourcc("pdta");
    auto request = [&](const char* label, uint32_t parent, uint32_t id, uint32_t recordSize,
                       uint32_t& count, std::unique_ptr<uint8_t[]>& chunk,
                       bool mayTakeImage = false) {
        reader.addRequest({label, parent, id, &chunk, &count, recordSize, nullptr, mayTakeImage});
    };
    // The sample data is nearly the whole file: it keeps the image's storage, the small record
    // chunks are copied out of it.
    // Counted in bytes: a compressed file's chunk may have an odd size, and its last stream needs
    // every byte.
    uint32_t smplBytes = 0;
    request("Sample Data", sdta, fourcc("smpl"), 1, smplBytes, data.smpl, true);
    request("Preset Headers", pdta, fourcc("phdr"), kPhdrSize, data.phdrCount, data.phdr);
    request("Preset Bag Headers", pdta, fourcc("pbag"), kPbagSize, data.pbagCount, data.pbag);
    request("Preset Layer Modulators", pdta, fourcc("pmod"), kPmodSize, data.pmodCount, data.pmod);
    request("Preset Layers", pdta, fourcc("pgen"), kPgenSize, data.pgenCount, data.pgen);
    request("Instruments", pdta, fourcc("inst"), kInstSize, data.instCount, data.inst);
    request("Inst Splits", pdta, fourcc("ibag"), kIbagSize, data.ibagCount, data.ibag);
    request("Inst Split Modulators", pdta, fourcc("imod"), kImodSize, data.imodCount, data.imod);
    request("Inst Split Split Gens", pdta, fourcc("igen"), kIgenSize, data.igenCount, data.igen);
    request("Sample Headers", pdta, fourcc("shdr"), kShdrSize, data.shdrCount, data.shdr);
    const int result = reader.walk();
    reader.clear();
    data.smplCount = smplBytes / 2;
    if (hasCompressedSamples(data)) {
        decodeCompressedSamples(data, smplBytes);
    }
    return uint8_t(result);
}

} // namespace sampler
