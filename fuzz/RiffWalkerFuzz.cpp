// The RIFF walker alone: an arbitrary request list over an arbitrary file image.
//
// Input: a request count and that many requests (parent type, chunk id, which outputs and whether
// the chunk may take over the image's storage, record size), a byte choosing how the image is
// opened, then the image itself.
// Invariants: the walk ends; every copy lies inside the image and equals the image's bytes at
// the offset reported for it; a count never claims more records than the copy holds.
#include "fuzz/FuzzBytes.h"
#include "sampler/soundfont/RiffChunkReader.h"
#include "tests/support/MemoryHostFile.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using sampler::fourcc;

// Codes a damaged SoundFont is most likely to contain; any other code is taken as read.
const uint32_t kCodes[] = {
    fourcc("RIFF"), fourcc("LIST"), fourcc("sfbk"), fourcc("sdta"), fourcc("pdta"), fourcc("INFO"),
    fourcc("smpl"), fourcc("phdr"), fourcc("pbag"), fourcc("pgen"), fourcc("inst"), fourcc("ibag"),
    fourcc("igen"), fourcc("shdr"), fourcc("pmod"), fourcc("imod"),
};
constexpr uint8_t kCodeCount = sizeof kCodes / sizeof kCodes[0];

uint32_t code(fuzz::FuzzBytes& in) {
    const uint8_t pick = in.u8();
    return pick < kCodeCount ? kCodes[pick] : in.u32();
}

struct Outputs {
    std::unique_ptr<uint8_t[]> data;
    uint32_t count = 0xFFFFFFFF; // never written unless the chunk is found
    int32_t offset = -1;
    uint32_t recordSize = 1;
    bool wantsData = false, wantsCount = false, wantsOffset = false;
};

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    fuzz::FuzzBytes in(bytes, size);
    const int requestCount = in.u8() % 12;
    std::vector<Outputs> outputs(static_cast<size_t>(requestCount));
    sampler::RiffChunkReader reader;
    std::vector<sampler::ChunkRequest> requests;
    for (Outputs& o : outputs) {
        sampler::ChunkRequest r;
        r.label = "request";
        r.parentType = code(in);
        r.chunkId = code(in);
        const uint8_t which = in.u8();
        o.wantsData = which & 1;
        o.wantsCount = which & 2;
        o.wantsOffset = which & 4;
        o.recordSize = in.u16(); // 0 included
        r.recordSize = o.recordSize;
        r.dataOut = o.wantsData ? &o.data : nullptr;
        r.countOut = o.wantsCount ? &o.count : nullptr;
        r.offsetOut = o.wantsOffset ? &o.offset : nullptr;
        r.mayTakeImage = which & 8;
        requests.push_back(std::move(r));
    }
    const uint8_t mode = in.u8();
    const std::vector<uint8_t> image = in.rest();

    uint32_t formType = 0xFFFFFFFF;
    testsupport::MemoryHostFile file(image);
    if (mode & 1) {
        // A reader that held another image first must drop it cleanly.
        reader.openImage(std::vector<uint8_t>(image.begin(), image.begin() + image.size() / 2),
                         &formType);
    }
    const int opened =
        (mode & 2) ? reader.openImage(image, &formType) : reader.openImage(file, &formType);
    check(opened == 0 || opened == 1);
    check(opened == 0 || formType == 0);
    for (auto& r : requests) {
        reader.addRequest(std::move(r));
    }
    check(reader.walk() == 0);
    reader.clear();

    for (const Outputs& o : outputs) {
        if (o.wantsCount && o.recordSize == 0) {
            check(o.count == 0 || o.count == 0xFFFFFFFF);
        }
        if (!o.data || !o.wantsCount || !o.wantsOffset || o.recordSize == 0) {
            continue;
        }
        // The copy holds at least count records; they are the image's bytes at the offset.
        const uint64_t length = uint64_t(o.count) * o.recordSize;
        check(o.offset >= 0);
        check(uint64_t(o.offset) + length <= image.size());
        check(length == 0 || std::memcmp(o.data.get(), image.data() + o.offset, length) == 0);
    }
    return 0;
}
