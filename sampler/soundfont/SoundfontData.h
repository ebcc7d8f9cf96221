// One loaded SoundFont file: a reference count, the record count of each chunk the sampler uses
// and a raw copy of each of those chunk bodies. Nothing here is interpreted at load time; the
// record readers below decode single records on demand and check every index against its count.
//
// Shared read-only by every PresetSelection made from the same file (see SoundfontStore.h).
#pragma once

#include "sdk3/HostFile.h"
#include "sf2/Records.h"

#include <cstdint>
#include <memory>

namespace sampler {

// The records and their sizes are the format library's (sf2/Records.h).
using sf2::kPhdrSize, sf2::kPbagSize, sf2::kPmodSize, sf2::kPgenSize, sf2::kInstSize,
    sf2::kIbagSize, sf2::kImodSize, sf2::kIgenSize, sf2::kShdrSize;
using sf2::kSampleMono, sf2::kSampleRight, sf2::kSampleLeft, sf2::kSampleLinked, sf2::kSampleRom;
using sf2::PresetHeader;
using sf2::SampleHeader;

struct SoundfontData {
    int32_t refCount = 0; // PresetSelections using this file

    // Record counts (smplCount counts 16-bit samples).
    uint32_t imodCount = 0, ibagCount = 0, instCount = 0, pgenCount = 0, pbagCount = 0,
             pmodCount = 0, phdrCount = 0, shdrCount = 0, smplCount = 0, igenCount = 0;

    // Raw chunk bodies, null when the chunk was missing. Each holds at least count records.
    std::unique_ptr<uint8_t[]> pmod, ibag, inst, pgen, imod, pbag, smpl, shdr, phdr, igen;

    // The file's signed 16-bit little-endian samples, smplCount of them (null without sdta/smpl).
    // The bytes start a buffer from operator new[] (the file image, the samples moved to its
    // front, or the decoded samples), so they are suitably aligned for int16_t.
    const int16_t* sampleData() const { return reinterpret_cast<const int16_t*>(smpl.get()); }

    // The record chunks as the format library reads them (valid while the chunks stay).
    sf2::PresetData presetData() const;

    // The two headers the player and the loader read one at a time (presetData() reads the rest).
    // Each returns false (and leaves out untouched) when index is not below the chunk's count.
    bool presetHeader(uint32_t index, PresetHeader& out) const;
    bool sampleHeader(uint32_t index, SampleHeader& out) const;
};

// Reads the whole file through the host; the sample data keeps the file image's storage and the
// nine pdta chunks are copied into data. Compressed samples (SF3) are decoded into ordinary 16-bit
// sample data (see CompressedSamples.h). Returns 0 when the file is a RIFF form of type "sfbk", 1
// otherwise. Missing chunks are not an error (their pointer stays null and their count 0). Neither
// closes the file nor touches data.refCount.
uint8_t loadSoundfont(SoundfontData& data, mp::HostFile& file);

} // namespace sampler
