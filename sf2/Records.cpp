/*
 * Decodes the pdta records into the structs of Records.h and turns 20-byte name fields into
 * one-line UTF-8 text. Each PresetData reader asks its chunk's at for the record. When that gives
 * null, the reader returns false and leaves its output untouched; otherwise it reads fixed offsets
 * with readU16 and readU32.
 */
#include "sf2/Records.h"

#include "sf2/Riff.h"

namespace sf2 {

// Reads the fields at fixed offsets past the 20-byte name. name points into the record itself, so
// it stays valid only while the caller's bytes do.
PresetHeader decodePresetHeader(const uint8_t* r) {
    PresetHeader out;
    out.name = r;
    out.preset = readU16(r + 20);
    out.bank = readU16(r + 22);
    out.presetBagIndex = readU16(r + 24);
    return out;
}

// Bytes 0-19 are the name and are not read here. The five 32-bit fields sit at 20-39, then come
// two single bytes, then two 16-bit fields ending at 46.
SampleHeader decodeSampleHeader(const uint8_t* r) {
    SampleHeader out;
    out.start = readU32(r + 20);
    out.end = readU32(r + 24);
    out.startLoop = readU32(r + 28);
    out.endLoop = readU32(r + 32);
    out.sampleRate = readU32(r + 36);
    out.originalPitch = r[40];
    // The byte is taken as signed: 0xFB gives -5.
    out.pitchCorrection = int8_t(r[41]);
    out.sampleLink = readU16(r + 42);
    out.sampleType = readU16(r + 44);
    return out;
}

Modulator decodeModulator(const uint8_t* r) {
    Modulator out;
    out.source = readU16(r);
    out.destination = readU16(r + 2);
    // The amount is signed: 0xFFFF gives -1.
    out.amount = int16_t(readU16(r + 4));
    out.amountSource = readU16(r + 6);
    out.transform = readU16(r + 8);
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

bool PresetData::presetBagModIndex(uint32_t index, uint16_t& modIndex) const {
    const uint8_t* r = pbag.at(index, kPbagSize);
    if (!r) {
        return false;
    }
    // The modulator index is the second 16-bit field of the 4-byte bag record.
    modIndex = readU16(r + 2);
    return true;
}

bool PresetData::presetModulator(uint32_t index, Modulator& out) const {
    const uint8_t* r = pmod.at(index, kPmodSize);
    if (!r) {
        return false;
    }
    out = decodeModulator(r);
    return true;
}

bool PresetData::presetGenerator(uint32_t index, uint16_t& oper, uint16_t& amount) const {
    const uint8_t* r = pgen.at(index, kPgenSize);
    if (!r) {
        return false;
    }
    oper = readU16(r);
    // The amount stays as raw bits, unlike instrumentGenerator, which reads it as signed.
    amount = readU16(r + 2);
    return true;
}

bool PresetData::instrumentBagIndex(uint32_t index, uint16_t& bagIndex) const {
    const uint8_t* r = inst.at(index, kInstSize);
    if (!r) {
        return false;
    }
    // The bag index sits right after the record's 20-byte name.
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

bool PresetData::instrumentBagModIndex(uint32_t index, uint16_t& modIndex) const {
    const uint8_t* r = ibag.at(index, kIbagSize);
    if (!r) {
        return false;
    }
    modIndex = readU16(r + 2);
    return true;
}

bool PresetData::instrumentModulator(uint32_t index, Modulator& out) const {
    const uint8_t* r = imod.at(index, kImodSize);
    if (!r) {
        return false;
    }
    out = decodeModulator(r);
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

namespace {

// The character of the UTF-8 sequence at s (n bytes there) and its length; length 0 when the
// bytes are none: a byte that starts no sequence, a sequence cut short, an overlong form, a
// surrogate or a code point past U+10FFFF.
struct Utf8Character {
    uint32_t codePoint = 0;
    size_t length = 0;
};

Utf8Character utf8At(const uint8_t* s, size_t n) {
    const uint8_t lead = s[0];
    size_t length = 0;
    uint32_t lowest = 0;
    uint32_t c = 0;
    // The lead byte fixes the length: C2-DF gives two bytes, E0-EF three and F0-F4 four.
    // Continuation bytes, C0, C1 and F5-FF start no sequence.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, lowest = 0x80, c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, lowest = 0x800, c = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, lowest = 0x10000, c = lead & 0x07u;
    } else {
        return {};
    }
    // A sequence longer than the n bytes left has been cut short, so it is rejected rather than
    // read past.
    if (length > n) {
        return {};
    }
    for (size_t i = 1; i < length; ++i) {
        // Each following byte must have the form 10xxxxxx, and its low six bits shift into c.
        if ((s[i] & 0xC0u) != 0x80u) {
            return {};
        }
        c = c << 6 | (s[i] & 0x3Fu);
    }
    // Example: E0 80 80 gives 0, below 0x800, so it is an overlong form. F4 90 80 80 gives
    // 0x110000, past the limit.
    if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return {};
    }
    return {c, length};
}

} // namespace

std::string nameText(const uint8_t* name) {
    size_t size = 0;
    // The scan stops at 20 bytes because the field need not hold a zero.
    while (size < kNameSize && name[size] != 0) {
        ++size;
    }
    std::string text;
    for (size_t k = 0; k < size;) {
        // A zero never reaches this point, so this covers 0x01-0x7F; 0x01-0x1F and 0x7F show as
        // '?'.
        if (name[k] < 0x80) {
            text.push_back(name[k] < 0x20 || name[k] == 0x7F ? '?' : char(name[k]));
            ++k;
            continue;
        }
        const Utf8Character c = utf8At(name + k, size - k);
        if (c.length == 0) {
            text.push_back('?'); // a byte of no UTF-8 character (Latin-1, a cut sequence)
            ++k;
            continue;
        }
        if (c.codePoint < 0xA0) {
            text.push_back('?'); // a C1 control, one '?' for the character
        } else {
            text.append(reinterpret_cast<const char*>(name + k), c.length);
        }
        // Example: C3 A9 (U+00E9) is copied as both bytes, and k grows by 2.
        k += c.length;
    }
    return text;
}

} // namespace sf2
