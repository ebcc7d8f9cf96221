/*
 * Runs the sample-loader module as a patch node. File, bank and preset changes come from the
 * constructor's list or are decoded from numbers on the input, and each becomes pin events at its
 * sample in the block. Each handle the module sends is caught through the node's own AudioHost
 * sink and published on the Handle output at its host time.
 */
#include "host/nodes/LoaderNode.h"

#include "host/patch/TimedQueue.h"

#include <algorithm>

namespace plughost::nodes {

using patch::blockOffset;
using patch::blockTime;
using patch::PatchEvent;

LoaderNode::LoaderNode(const newer::NewerPlugin& plugin, int32_t blockSize, float sampleRate,
                       std::vector<LoaderFile> files, std::vector<LoaderSelection> selections)
    : audio_(blockSize, sampleRate), files_(std::move(files)), selections_(std::move(selections)) {
    // Empty lists get one default entry, so selections_[0] and the file clamp in select always
    // have something to index.
    if (selections_.empty()) {
        selections_.push_back(LoaderSelection{});
    }
    if (files_.empty()) {
        files_.push_back(LoaderFile{});
    }
    for (const LoaderFile& f : files_) {
        if (f.made) {
            audio_.files().addVirtualFile(f.name, f.made);
        }
    }
    declareOutputs(sampler::loader::PIN_HANDLE + 1);
    // Recording is turned off and the sink is set before the driver creates and activates the
    // module, so handles reach pinValue rather than the call record.
    audio_.setRecording(false);
    audio_.setSink(this);
    driver_ = std::make_unique<newer::ProcessingDriver>(plugin, u"QO Sample Loader", audio_);
}

void LoaderNode::pinValue(int32_t time, int32_t pinId, std::span<const uint8_t> bytes) {
    if (pinId != sampler::loader::PIN_HANDLE) {
        return;
    }
    handle_ = newer::intFromBytes(bytes);
    PatchEvent e;
    // blockStart_ is set before processBlock, so the module's sample time becomes a host time
    // within the current block.
    e.time = blockTime(blockStart_, time);
    e.value = handle_;
    sent_.push_back(e);
}

void LoaderNode::select(const LoaderSelection& s, int32_t at) {
    // With 3 files, 7 clamps to 2 and -1 clamps to 0.
    const auto file =
        static_cast<size_t>(std::clamp<int32_t>(s.file, 0, int32_t(files_.size()) - 1));
    // The pins that change at one time change together: the module loads once for them.
    if (at < 0) {
        // Queued at time 0 after the defaults from start(), so in queue order these override the
        // description's values.
        driver_->setText(sampler::loader::PIN_FILE_NAME, files_[file].name);
        driver_->setInt(sampler::loader::PIN_BANK, s.bank);
        driver_->setInt(sampler::loader::PIN_PRESET, s.preset);
    } else {
        if (static_cast<int32_t>(file) != current_.file) {
            driver_->setText(sampler::loader::PIN_FILE_NAME, files_[file].name, at);
        }
        driver_->setInt(sampler::loader::PIN_BANK, s.bank, at);
        driver_->setInt(sampler::loader::PIN_PRESET, s.preset, at);
    }
    current_ = s;
    current_.file = static_cast<int32_t>(file);
}

void LoaderNode::receive(int32_t input, const PatchEvent& event) {
    if (input != PIN_PRESET_NUMBER || event.kind != PatchEvent::Kind::Value) {
        return;
    }
    const auto number = static_cast<int32_t>(event.value);
    // Example: 131205 gives file 2, in-file number 133, bank 1 and preset 5.
    const int32_t inFile = number % kNumbersPerFile;
    LoaderSelection s{event.time, inFile / 128, inFile % 128, number / kNumbersPerFile};
    // Kept in time order; one at the same time replaces the earlier.
    auto at = std::upper_bound(asked_.begin(), asked_.end(), s.time,
                               [](uint64_t t, const LoaderSelection& a) { return t < a.time; });
    if (at != asked_.begin() && std::prev(at)->time == s.time) {
        *std::prev(at) = s;
    } else {
        asked_.insert(at, s);
    }
}

void LoaderNode::process(uint64_t blockStart, int32_t frames) {
    clearOutputs();
    if (!driver_->ok()) {
        return;
    }
    if (!started_) {
        // The patch's stored values follow the description's defaults in the first block.
        driver_->start();
        select(selections_[0], -1);
        // Index 0 has already been applied, whatever its time.
        nextSelection_ = 1;
        started_ = true;
    }
    // Later selections at their sample in this block; both pins change at one time, so the
    // module loads once for the pair.
    const uint64_t blockEnd = blockStart + static_cast<uint64_t>(std::max(frames, 0));
    while (nextSelection_ < selections_.size() && selections_[nextSelection_].time < blockEnd) {
        const LoaderSelection& s = selections_[nextSelection_++];
        select(s, blockOffset(s.time, blockStart));
    }
    // Those asked for on the input, where they change what the module has.
    size_t due = 0;
    for (; due < asked_.size() && asked_[due].time < blockEnd; ++due) {
        const LoaderSelection& s = asked_[due];
        // A request that matches the current file, bank and preset queues nothing, so a repeated
        // number does not reload the module; time is not compared.
        if (s.bank == current_.bank && s.preset == current_.preset && s.file == current_.file) {
            continue;
        }
        select(s, blockOffset(s.time, blockStart));
    }
    // Only requests before the block's end are consumed; later ones wait for their own block.
    asked_.erase(asked_.begin(), asked_.begin() + static_cast<ptrdiff_t>(due));
    blockStart_ = blockStart;
    driver_->processBlock(frames);
    // The handles collected during ProcessBlock go to the Handle output by swap, without copying.
    events(sampler::loader::PIN_HANDLE).swap(sent_);
}

} // namespace plughost::nodes
