#include "sf2/Records.h"

#include "sf2/Riff.h"

namespace sf2 {

PresetHeader decodePresetHeader(const uint8_t* r) {
    PresetHeader out;
    out.name = r;
    out.preset = readU16(r + 20);
    out.bank = readU16(r + 22);
    out.presetBagIndex = readU16(r + 24);
    return out;
}

SampleHeader decodeSampleHeader(const uint8_t* r) {
    SampleHeader out;
    out.start = readU32(r + 20);
    out.end = readU32(r + 24);
    out.startLoop = readU32(r + 28);
    out.endLoop = readU32(r + 32);
    out.sampleRate = readU32(r + 36);
    out.originalPitch = r[40];
    out.pitchCorrection = int8_t(r[41]);
    out.sampleLink = readU16(r + 42);
    out.sampleType = readU16(r + 44);
    return out;
}

bool PresetData::presetHeader(uint32_t index, PresetHeader& out) const {
    const uint8_t* r = phdr.at(index, kPhdrSize);
    if (!r) {
        return false;
    }
    out = decodePresetHeader(r);
    return true;
}

bool PresetData::presetBagGenIndex(uint32_t index, uint16_t& genIndex) const {
    const uint8_t* r = pbag.at(index, kPbagSize);
    if (!r) {
        return false;
    }
    genIndex = readU16(r);
    return true;
}

bool PresetData::presetGenerator(uint32_t index, uint16_t& oper, uint16_t& amount) const {
    const uint8_t* r = pgen.at(index, kPgenSize);
    if (!r) {
        return false;
    }
    oper = readU16(r);
    amount = readU16(r + 2);
    return true;
}

bool PresetData::instrumentBagIndex(uint32_t index, uint16_t& bagIndex) const {
    const uint8_t* r = inst.at(index, kInstSize);
    if (!r) {
        return false;
    }
    bagIndex = readU16(r + 20);
    return true;
}

bool PresetData::instrumentBagGenIndex(uint32_t index, uint16_t& genIndex) const {
    const uint8_t* r = ibag.at(index, kIbagSize);
    if (!r) {
        return false;
    }
    genIndex = readU16(r);
    return true;
}

bool PresetData::instrumentGenerator(uint32_t index, uint16_t& oper, int16_t& amount) const {
    const uint8_t* r = igen.at(index, kIgenSize);
    if (!r) {
        return false;
    }
    oper = readU16(r);
    amount = int16_t(readU16(r + 2));
    return true;
}

bool PresetData::sampleHeader(uint32_t index, SampleHeader& out) const {
    const uint8_t* r = shdr.at(index, kShdrSize);
    if (!r) {
        return false;
    }
    out = decodeSampleHeader(r);
    return true;
}

std::string nameText(const uint8_t* name) {
    std::string text;
    for (uint32_t k = 0; k < kNameSize && name[k] != 0; ++k) {
        text.push_back(name[k] < 0x20 || name[k] == 0x7F ? '?' : char(name[k]));
    }
    return text;
}

} // namespace sf2
