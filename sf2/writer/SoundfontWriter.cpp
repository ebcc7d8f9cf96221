/*
 * Serialises the records collected by SoundfontWriter into SoundFont chunk bodies and wraps them
 * in RIFF chunks, lists and the sfbk form. The add methods only append to vectors and advance
 * nextByte_, the running smpl offset. Each body method walks those vectors in insertion order, so
 * the indices the add methods return and the cumulative bag, generator and modulator indices line
 * up with the written records. smplBody must lay the samples out exactly as addSample counted
 * them, or the starts that shdrBody writes point at the wrong data.
 */
#include "sf2/writer/SoundfontWriter.h"

#include <cstring>
#include <stdexcept>

namespace sf2::writer {

namespace {

void putU16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void putU32(Bytes& b, uint32_t v) {
    putU16(b, uint16_t(v));
    putU16(b, uint16_t(v >> 16));
}
// Ids of any length other than four are rejected, since a longer or shorter id would shift every
// header after it.
void putId(Bytes& b, const std::string& id) {
    if (id.size() != 4) {
        throw std::invalid_argument("four-character code expected: " + id);
    }
    b.insert(b.end(), id.begin(), id.end());
}
void putName(Bytes& b, const std::string& name) {
    char field[20] = {};
    // Names longer than 20 bytes are cut to 20; shorter ones are padded with zero bytes.
    std::memcpy(field, name.data(), std::min<size_t>(name.size(), 20));
    b.insert(b.end(), field, field + 20);
}
void putGens(Bytes& b, const std::vector<Gen>& gens) {
    for (const Gen& g : gens) {
        putU16(b, g.oper);
        putU16(b, g.amount);
    }
}

// The bag, generator and modulator lists of presets and of instruments have one layout: one bag
// per zone pointing at its first generator and its first modulator, then a terminal bag; the
// generators of every zone in order, then a terminal generator; the modulators likewise.
template <typename Owner> Bytes bagList(const std::vector<Owner>& owners) {
    Bytes b;
    // gen and mod are running totals, so each bag points at its zone's first record: zones with 2
    // and 1 generators give bags with generator indices 0 and 2, and a terminal bag with 3.
    uint16_t gen = 0;
    uint16_t mod = 0;
    for (const auto& o : owners) {
        for (const auto& z : o.zones) {
            putU16(b, gen);
            putU16(b, mod);
            gen = uint16_t(gen + z.gens.size());
            mod = uint16_t(mod + z.mods.size());
        }
    }
    putU16(b, gen);
    putU16(b, mod);
    return b;
}

template <typename Owner> Bytes modulatorList(const std::vector<Owner>& owners) {
    Bytes b;
    for (const auto& o : owners) {
        for (const auto& z : o.zones) {
            for (const Modulator& m : z.mods) {
                putU16(b, m.source);
                putU16(b, m.destination);
                putU16(b, uint16_t(m.amount));
                putU16(b, m.amountSource);
                putU16(b, m.transform);
            }
        }
    }
    // Each modulator record is five 16-bit fields, 10 bytes, so the terminal record is 10 zero
    // bytes.
    b.insert(b.end(), 10, 0); // the terminal modulator
    return b;
}

template <typename Owner> Bytes generatorList(const std::vector<Owner>& owners) {
    Bytes b;
    for (const auto& o : owners) {
        for (const auto& z : o.zones) {
            putGens(b, z.gens);
        }
    }
    // The terminal generator is a zero operator with a zero amount, 4 bytes.
    putU32(b, 0);
    return b;
}

} // namespace

Bytes riffChunkWithSize(const std::string& id, uint32_t declaredSize, const Bytes& body) {
    Bytes b;
    putId(b, id);
    putU32(b, declaredSize);
    b.insert(b.end(), body.begin(), body.end());
    // The pad byte follows the actual body length, not declaredSize, so a chunk that declares a
    // false size keeps the same body and pad that riffChunk would write.
    if (body.size() & 1) {
        b.push_back(0);
    }
    return b;
}

Bytes riffChunk(const std::string& id, const Bytes& body) {
    return riffChunkWithSize(id, uint32_t(body.size()), body);
}

Bytes riffList(const std::string& type, const std::vector<Bytes>& children) {
    Bytes body;
    // The list type goes into the body, so the LIST size counts those 4 bytes plus every child
    // with its pad byte.
    putId(body, type);
    for (const Bytes& c : children) {
        body.insert(body.end(), c.begin(), c.end());
    }
    return riffChunk("LIST", body);
}

Bytes riffList(const std::string& type, std::initializer_list<Bytes> children) {
    return riffList(type, std::vector<Bytes>(children));
}

Bytes riffForm(const std::string& formType, const std::vector<Bytes>& children) {
    Bytes body;
    putId(body, formType);
    for (const Bytes& c : children) {
        body.insert(body.end(), c.begin(), c.end());
    }
    return riffChunk("RIFF", body);
}

Bytes riffForm(const std::string& formType, std::initializer_list<Bytes> children) {
    return riffForm(formType, std::vector<Bytes>(children));
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

Gen genRange(uint16_t oper, int low, int high) {
    // Only the low byte of each bound is kept: genKeyRange(36, 96) gives 0x6024.
    return {oper, uint16_t((low & 0xFF) | (high & 0xFF) << 8)};
}
Gen genKeyRange(int low, int high) {
    return genRange(43, low, high);
}
Gen genVelRange(int low, int high) {
    return genRange(44, low, high);
}
Gen genInstrument(uint16_t index) {
    return {41, index};
}
Gen genSampleId(uint16_t index) {
    return {53, index};
}
Gen genValue(uint16_t oper, int16_t value) {
    return {oper, uint16_t(value)};
}

uint16_t SoundfontWriter::addSample(const SampleDefinition& definition) {
    if (!definition.stream.empty()) {
        samples_.push_back({definition, nextByte_, false});
        nextByte_ += uint32_t(definition.stream.size());
    } else {
        // A stream of odd length leaves nextByte_ odd, and one pad byte brings the 16-bit samples
        // back to an even offset. Example: a 5-byte stream, then 8 samples: the pad moves to 6,
        // the start is 3, and nextByte_ becomes 6 + (8 + 46) * 2 = 114.
        const bool pad = nextByte_ & 1u; // only after an odd-sized stream
        nextByte_ += pad ? 1 : 0;
        samples_.push_back({definition, nextByte_ / 2, pad});
        nextByte_ += (uint32_t(definition.data.size()) + 46) * 2; // the trailing zero samples
    }
    return uint16_t(samples_.size() - 1);
}

uint16_t SoundfontWriter::addInstrument(const std::string& name) {
    instruments_.push_back({name, {}});
    return uint16_t(instruments_.size() - 1);
}

uint16_t SoundfontWriter::addInstrumentZone(std::vector<Gen> gens, std::vector<Modulator> mods) {
    // Zones go to the latest instrument, and the returned index counts within that instrument
    // only.
    if (instruments_.empty()) {
        throw std::logic_error("addInstrumentZone before addInstrument");
    }
    instruments_.back().zones.push_back({std::move(gens), std::move(mods)});
    return uint16_t(instruments_.back().zones.size() - 1);
}

uint16_t SoundfontWriter::addPreset(const std::string& name, uint16_t preset, uint16_t bank) {
    presets_.push_back({name, preset, bank, {}});
    return uint16_t(presets_.size() - 1);
}

uint16_t SoundfontWriter::addPresetZone(std::vector<Gen> gens, std::vector<Modulator> mods) {
    if (presets_.empty()) {
        throw std::logic_error("addPresetZone before addPreset");
    }
    presets_.back().zones.push_back({std::move(gens), std::move(mods)});
    return uint16_t(presets_.back().zones.size() - 1);
}

Bytes SoundfontWriter::smplBody() const {
    Bytes b;
    for (const Sample& s : samples_) {
        if (!s.definition.stream.empty()) {
            b.insert(b.end(), s.definition.stream.begin(), s.definition.stream.end());
            continue;
        }
        // Mirrors addSample: the pad byte and the 46 zero samples written here are the ones it
        // counted.
        if (s.padBefore) {
            b.push_back(0);
        }
        for (int16_t v : s.definition.data) {
            putU16(b, uint16_t(v));
        }
        b.insert(b.end(), 46 * 2, 0);
    }
    return b;
}

Bytes SoundfontWriter::phdrBody() const {
    Bytes b;
    uint16_t bag = 0;
    for (const Preset& p : presets_) {
        putName(b, p.name);
        putU16(b, p.preset);
        putU16(b, p.bank);
        // Each preset header carries its first bag index in a 38-byte record; the EOP record's bag
        // index is the total zone count, which closes the last preset's bag range.
        putU16(b, bag);
        putU32(b, 0);
        putU32(b, 0);
        putU32(b, 0);
        bag = uint16_t(bag + p.zones.size());
    }
    putName(b, "EOP");
    putU16(b, 0);
    putU16(b, 0);
    putU16(b, bag);
    putU32(b, 0);
    putU32(b, 0);
    putU32(b, 0);
    return b;
}

Bytes SoundfontWriter::pbagBody() const {
    return bagList(presets_);
}

Bytes SoundfontWriter::pmodBody() const {
    return modulatorList(presets_);
}

Bytes SoundfontWriter::pgenBody() const {
    return generatorList(presets_);
}

Bytes SoundfontWriter::instBody() const {
    Bytes b;
    uint16_t bag = 0;
    for (const Instrument& i : instruments_) {
        putName(b, i.name);
        // Instrument records are 22 bytes, a name and a first bag index; EOI closes the last range
        // the same way.
        putU16(b, bag);
        bag = uint16_t(bag + i.zones.size());
    }
    putName(b, "EOI");
    putU16(b, bag);
    return b;
}

Bytes SoundfontWriter::ibagBody() const {
    return bagList(instruments_);
}

Bytes SoundfontWriter::imodBody() const {
    return modulatorList(instruments_);
}

Bytes SoundfontWriter::igenBody() const {
    return generatorList(instruments_);
}

Bytes SoundfontWriter::shdrBody() const {
    Bytes b;
    for (const Sample& s : samples_) {
        const SampleDefinition& sp = s.definition;
        putName(b, sp.name);
        const size_t length = sp.stream.empty() ? sp.data.size() : sp.stream.size();
        // PCM loop points are made absolute by adding the start in samples; a stream's loop points
        // stay relative to its start, as SampleDefinition describes.
        const uint32_t loopBase = sp.stream.empty() ? s.start : 0;
        putU32(b, s.start);
        putU32(b, s.start + uint32_t(length));
        putU32(b, loopBase + sp.loopStart);
        putU32(b, loopBase + sp.loopEnd);
        putU32(b, sp.sampleRate);
        b.push_back(sp.originalPitch);
        b.push_back(uint8_t(sp.pitchCorrection));
        putU16(b, sp.sampleLink);
        putU16(b, sp.sampleType);
    }
    putName(b, "EOS");
    // The EOS record is the 20-byte name plus 26 zero bytes, the same 46 bytes as each sample
    // header.
    b.insert(b.end(), 26, 0);
    return b;
}

Bytes SoundfontWriter::infoList() const {
    Bytes version;
    putU16(version, 2);
    putU16(version, 1);
    // ifil holds two 16-bit fields, 2 then 1; the INAM body is 5 bytes, so riffChunk adds a pad
    // byte.
    return riffList("INFO",
                    {riffChunk("ifil", version), riffChunk("INAM", Bytes{'t', 'e', 's', 't', 0})});
}

Bytes SoundfontWriter::sdtaList() const {
    return riffList("sdta", {riffChunk("smpl", smplBody())});
}

Bytes SoundfontWriter::pdtaList() const {
    return riffList("pdta", {riffChunk("phdr", phdrBody()), riffChunk("pbag", pbagBody()),
                             riffChunk("pmod", pmodBody()), riffChunk("pgen", pgenBody()),
                             riffChunk("inst", instBody()), riffChunk("ibag", ibagBody()),
                             riffChunk("imod", imodBody()), riffChunk("igen", igenBody()),
                             riffChunk("shdr", shdrBody())});
}

Bytes SoundfontWriter::build() const {
    return riffForm("sfbk", {infoList(), sdtaList(), pdtaList()});
}

SoundfontWriter minimalSoundfont(uint16_t bank, uint16_t preset) {
    SoundfontWriter w;
    SampleDefinition s;
    s.data = {1000, 2000, 3000, 4000, 3000, 2000, 1000, 0};
    w.addSample(s);
    w.addInstrument("inst");
    // The instrument zone holds only a sample link and the preset zone only an instrument link,
    // with no key or velocity range generators.
    w.addInstrumentZone({genSampleId(0)});
    w.addPreset("preset", preset, bank);
    w.addPresetZone({genInstrument(0)});
    return w;
}

} // namespace sf2::writer
