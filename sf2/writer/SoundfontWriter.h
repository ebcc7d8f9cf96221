// Builds SoundFont 2 (RIFF "sfbk") images in memory: the tests' fixtures (a few lines that show one
// case), the demo SoundFont and the fuzz seeds. Terminal records (EOP, EOI, EOS and the closing
// bag and generator records) are added by build(); the RIFF helpers let a caller assemble
// damaged or unusual files by hand.
#pragma once

#include "sf2/Modulators.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace sf2::writer {

using Bytes = std::vector<uint8_t>;

// RIFF building blocks. Odd-sized bodies get their pad byte.
Bytes riffChunk(const std::string& id, const Bytes& body);
Bytes riffChunkWithSize(const std::string& id, uint32_t declaredSize, const Bytes& body);
Bytes riffList(const std::string& type, std::initializer_list<Bytes> children);
Bytes riffList(const std::string& type, const std::vector<Bytes>& children);
Bytes riffForm(const std::string& formType, std::initializer_list<Bytes> children);
Bytes riffForm(const std::string& formType, const std::vector<Bytes>& children);
Bytes concat(std::initializer_list<Bytes> parts);

// One generator record: operator and 16-bit amount.
struct Gen {
    uint16_t oper;
    uint16_t amount;
};
Gen genRange(uint16_t oper, int low, int high); // keyRange 43 / velRange 44
Gen genKeyRange(int low, int high);
Gen genVelRange(int low, int high);
Gen genInstrument(uint16_t index);
Gen genSampleId(uint16_t index);
Gen genValue(uint16_t oper, int16_t value);

struct SampleDefinition {
    std::string name = "sample";
    std::vector<int16_t> data; // written to smpl, followed by 46 zero samples
    uint32_t loopStart = 0;    // relative to the sample's own start
    uint32_t loopEnd = 0;      // relative to the sample's own start
    uint32_t sampleRate = 44100;
    uint8_t originalPitch = 60;
    int8_t pitchCorrection = 0;
    uint16_t sampleLink = 0;
    uint16_t sampleType = 1; // 1 mono, 2 right, 4 left, 0x8000 ROM; 0x10 compressed
    // When not empty, the sample is stored as this Ogg Vorbis stream instead of data, as a
    // compressed (SF3) file stores it: its start and end are byte offsets of the stream in smpl,
    // nothing follows it, and its loop points stay relative to its start. Set 0x10 in sampleType
    // to mark it (a test may leave the flag out on purpose).
    Bytes stream;
};

class SoundfontWriter {
public:
    // Each returns the new record's index.
    uint16_t addSample(const SampleDefinition& definition);
    uint16_t addInstrument(const std::string& name);
    // A zone of the latest instrument / preset with its generators and its modulators in the
    // given order.
    uint16_t addInstrumentZone(std::vector<Gen> gens, std::vector<Modulator> mods = {});
    uint16_t addPreset(const std::string& name, uint16_t preset, uint16_t bank);
    uint16_t addPresetZone(std::vector<Gen> gens, std::vector<Modulator> mods = {});

    // Chunk bodies, terminal records included.
    Bytes smplBody() const;
    Bytes phdrBody() const;
    Bytes pbagBody() const;
    Bytes pmodBody() const;
    Bytes pgenBody() const;
    Bytes instBody() const;
    Bytes ibagBody() const;
    Bytes imodBody() const;
    Bytes igenBody() const;
    Bytes shdrBody() const;

    Bytes infoList() const;
    Bytes sdtaList() const;
    Bytes pdtaList() const;
    // The whole file: INFO, sdta, pdta.
    Bytes build() const;

    // dwStart of sample index in smpl (in samples; in bytes for a stream).
    uint32_t sampleStart(uint16_t index) const { return samples_.at(index).start; }

private:
    struct Sample {
        SampleDefinition definition;
        uint32_t start; // in samples, or in bytes for a stream
        bool padBefore; // a zero byte before the samples keeps them on a 16-bit boundary
    };
    struct Zone {
        std::vector<Gen> gens;
        std::vector<Modulator> mods;
    };
    struct Instrument {
        std::string name;
        std::vector<Zone> zones;
    };
    struct Preset {
        std::string name;
        uint16_t preset;
        uint16_t bank;
        std::vector<Zone> zones;
    };
    std::vector<Sample> samples_;
    std::vector<Instrument> instruments_;
    std::vector<Preset> presets_;
    uint32_t nextByte_ = 0; // where the next sample's bytes go in smpl
};

// A plain instrument: one zone over all keys playing sample 0 of a one-sample file.
// (Used when a test needs just "some valid SoundFont".)
SoundfontWriter minimalSoundfont(uint16_t bank = 0, uint16_t preset = 0);

} // namespace sf2::writer
