// The preset data of a file image as the format library reads it: the image walked with
// sf2::RiffWalker, each record chunk under "pdta" (the last of each id) viewed in place.
#pragma once

#include "sf2/Records.h"
#include "sf2/Riff.h"
#include "sf2/writer/SoundfontWriter.h"

#include <utility>

namespace sf2test {

// Owns the built file image; every view in data points into image and stays usable only as long as
// image holds that buffer.
struct LoadedRecords {
    explicit LoadedRecords(sf2::writer::Bytes file) : image(std::move(file)) {
        sf2::MemorySource source(image.data(), image.size());
        sf2::RiffWalker walker;
        sf2::Chunk form;
        // opened is true only when the RIFF form opens and its type is "sfbk"; the walk runs in
        // either case.
        opened = walker.open(source, form) && form.type == sf2::fourcc("sfbk");
        walker.walk([&](const sf2::Chunk& c, uint32_t parentType) {
            // Only chunks directly inside "pdta" are viewed; chunks anywhere else are skipped.
            if (parentType != sf2::fourcc("pdta")) {
                return;
            }
            const auto view = [&](sf2::RecordChunk& chunk, uint32_t recordSize) {
                // The record count is the chunk size divided by the record size, rounded down; a
                // later chunk with the same id overwrites the earlier view, so the last one wins.
                chunk = {image.data() + c.dataOffset, c.size / recordSize};
            };
            if (c.id == sf2::fourcc("phdr")) {
                view(data.phdr, sf2::kPhdrSize);
            } else if (c.id == sf2::fourcc("pbag")) {
                view(data.pbag, sf2::kPbagSize);
            } else if (c.id == sf2::fourcc("pmod")) {
                view(data.pmod, sf2::kPmodSize);
            } else if (c.id == sf2::fourcc("pgen")) {
                view(data.pgen, sf2::kPgenSize);
            } else if (c.id == sf2::fourcc("inst")) {
                view(data.inst, sf2::kInstSize);
            } else if (c.id == sf2::fourcc("ibag")) {
                view(data.ibag, sf2::kIbagSize);
            } else if (c.id == sf2::fourcc("imod")) {
                view(data.imod, sf2::kImodSize);
            } else if (c.id == sf2::fourcc("igen")) {
                view(data.igen, sf2::kIgenSize);
            } else if (c.id == sf2::fourcc("shdr")) {
                view(data.shdr, sf2::kShdrSize);
            }
        });
    }
    // Builds the image from the writer first, then reads it as above.
    explicit LoadedRecords(const sf2::writer::SoundfontWriter& w) : LoadedRecords(w.build()) {}

    sf2::writer::Bytes image;
    sf2::PresetData data;
    bool opened = false;
};

} // namespace sf2test
