// Random-access reads of an open file for the format library's RIFF walk (sf2/Riff.h): a reader
// that needs a few chunks of a large SoundFont never reads it whole.
#pragma once

#include "host/common/InputFile.h"
#include "sf2/Riff.h"

namespace plughost::render {

class FileSource final : public sf2::ByteSource {
public:
    explicit FileSource(common::InputFile& in) : in_(in) {}
    uint64_t size() const override { return in_.size(); }
    bool read(uint64_t offset, size_t n, uint8_t* out) override {
        return in_.readAt(offset, out, n);
    }

private:
    common::InputFile& in_;
};

} // namespace plughost::render
