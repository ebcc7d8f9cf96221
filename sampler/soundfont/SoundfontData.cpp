/*
 * Holds the loader's entry point and the record views over a loaded file. loadSoundfont reads the
 * file through a RiffChunkReader, asks for the smpl chunk under sdta and the nine record chunks
 * under pdta, walks once, and then, when any sample header is flagged compressed, replaces the
 * sample data with decoded samples. The header readers build a new sf2::PresetData view on each
 * call from the current chunk pointers and counts.
 */
#include "sampler/soundfont/SoundfontData.h"

#include "sampler/soundfont/CompressedSamples.h"
#include "sampler/soundfont/RiffChunkReader.h"

namespace sampler {

sf2::PresetData SoundfontData::presetData() const {
    sf2::PresetData view;
    view.phdr = {phdr.get(), phdrCount};
    view.pbag = {pbag.get(), pbagCount};
    view.pmod = {pmod.get(), pmodCount}; // filled for the format's readers; the loader reads none
    view.pgen = {pgen.get(), pgenCount};
    view.inst = {inst.get(), instCount};
    view.ibag = {ibag.get(), ibagCount};
    view.imod = {imod.get(), imodCount};
    view.igen = {igen.get(), igenCount};
    view.shdr = {shdr.get(), shdrCount};
    return view;
}

bool SoundfontData::presetHeader(uint32_t index, PresetHeader& out) const {
    return presetData().presetHeader(index, out);
}

bool SoundfontData::sampleHeader(uint32_t index, SampleHeader& out) const {
    return presetData().sampleHeader(index, out);
}

uint8_t loadSoundfont(SoundfontData& data, mp::HostFile& file) {
    RiffChunkReader reader;
    uint32_t formType = 0;
    reader.openImage(file, &formType);
    // A file that is not an sfbk form is dropped before any request is made, leaving data
    // untouched.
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
    // Record size 1 makes smplBytes the chunk's byte count; this is the only request allowed to
    // take the image.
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
    // Whole 16-bit samples only: 1001 bytes give 500; the odd byte is used only when decoding.
    data.smplCount = smplBytes / 2;
    // Runs after the walk because it reads the shdr chunk the walk fills.
    if (hasCompressedSamples(data)) {
        decodeCompressedSamples(data, smplBytes);
    }
    // walk always returns 0, so an sfbk form loads as success even with chunks missing.
    return uint8_t(result);
}

} // namespace sampler
