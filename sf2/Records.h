// The records of a SoundFont 2 file's preset data ("pdta" list): their sizes, the fields the
// project reads and where they sit, and a view of the nine record chunks that every reader fills
// from its own storage. Every index read from the file is checked against its chunk's record
// count before a record is decoded.
#pragma once

#include "sf2/Modulators.h"

#include <cstdint>
#include <string>

namespace sf2 {

// Record sizes of the pdta chunks (SoundFont 2.04).
enum : uint32_t {
    kPhdrSize = 38,
    kPbagSize = 4,
    kPmodSize = 10,
    kPgenSize = 4,
    kInstSize = 22,
    kIbagSize = 4,
    kImodSize = 10,
    kIgenSize = 4,
    kShdrSize = 46,
};

// sfSampleType bits.
enum : uint16_t {
    kSampleMono = 1,
    kSampleRight = 2,
    kSampleLeft = 4,
    kSampleLinked = 8,
    kSampleRom = 0x8000,
};

// Every name field (preset, instrument, sample) is 20 bytes, not necessarily zero-terminated.
constexpr uint32_t kNameSize = 20;

// The fields of a preset header the project reads.
struct PresetHeader {
    const uint8_t* name = nullptr; // kNameSize bytes
    uint16_t preset = 0;
    uint16_t bank = 0;
    uint16_t presetBagIndex = 0;
};

// The fields of a sample header the project reads.
struct SampleHeader {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t startLoop = 0;
    uint32_t endLoop = 0;
    uint32_t sampleRate = 0;
    uint8_t originalPitch = 0;
    int8_t pitchCorrection = 0;
    uint16_t sampleLink = 0;
    uint16_t sampleType = 0;
};

// One record chunk's body and how many whole records it holds (body size / record size).
struct RecordChunk {
    const uint8_t* data = nullptr; // null when the file lacks the chunk
    uint32_t count = 0;

    // The record at index of the given size, or null when index is not below count.
    const uint8_t* at(uint32_t index, uint32_t size) const {
        return data && index < count ? data + size_t(index) * size : nullptr;
    }
};

// The record chunks the zone walk and the preset lookup read. The plug-in's loader fills pmod and
// imod too but reads no modulator; the host's voice plays them.
struct PresetData {
    RecordChunk phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;

    // Record readers. Each returns false (and leaves out untouched) when index is not below the
    // chunk's record count.
    bool presetHeader(uint32_t index, PresetHeader& out) const;
    bool presetBagGenIndex(uint32_t index, uint16_t& genIndex) const;
    bool presetBagModIndex(uint32_t index, uint16_t& modIndex) const;
    bool presetModulator(uint32_t index, Modulator& out) const;
    bool presetGenerator(uint32_t index, uint16_t& oper, uint16_t& amount) const;
    bool instrumentBagIndex(uint32_t index, uint16_t& bagIndex) const;
    bool instrumentBagGenIndex(uint32_t index, uint16_t& genIndex) const;
    bool instrumentBagModIndex(uint32_t index, uint16_t& modIndex) const;
    bool instrumentModulator(uint32_t index, Modulator& out) const;
    bool instrumentGenerator(uint32_t index, uint16_t& oper, int16_t& amount) const;
    bool sampleHeader(uint32_t index, SampleHeader& out) const;
};

// Decoders of single records (the record's first byte; the caller has checked that it is there).
PresetHeader decodePresetHeader(const uint8_t* record);
SampleHeader decodeSampleHeader(const uint8_t* record);
Modulator decodeModulator(const uint8_t* record);

// A name field as text, always valid UTF-8 and on one line: its bytes up to the first zero, at
// most kNameSize; a control character (C0, DEL, C1) shows as one '?', and so does each byte that
// is no part of a UTF-8 character (a Latin-1 byte, a sequence the 20 bytes cut short). The
// format asks for ASCII; UTF-8 names, which editors write, are kept.
std::string nameText(const uint8_t* name);

} // namespace sf2
