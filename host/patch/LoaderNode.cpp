/*
 * Runs a sample-loader plug-in through a ProcessingDriver and reports the handle it produces as
 * events on the node's handle output. The file name, bank and preset are sent once, in the first
 * block after start. pinValue gathers handle events into sent_, and process hands them to the
 * output after each block.
 */
#include "host/patch/LoaderNode.h"

#include "host/patch/TimedQueue.h"

namespace plughost::patch {

LoaderNode::LoaderNode(const NewerPlugin& plugin, int32_t blockSize, float sampleRate,
                       std::u16string file, int32_t bank, int32_t preset)
    : audio_(blockSize, sampleRate), file_(std::move(file)), bank_(bank), preset_(preset) {
    // Outputs are declared up to PIN_HANDLE inclusive, so that index is valid for events().
    declareOutputs(sampler::loader::PIN_HANDLE + 1);
    audio_.setRecording(false);
    audio_.setSink(this);
    driver_ = std::make_unique<ProcessingDriver>(plugin, u"QO Sample Loader", audio_);
}

void LoaderNode::pinValue(int32_t time, int32_t pinId, std::span<const uint8_t> bytes) {
    if (pinId != sampler::loader::PIN_HANDLE) {
        return;
    }
    handle_ = intFromBytes(bytes);
    PatchEvent e;
    e.time = blockTime(blockStart_, time);
    e.value = handle_;
    sent_.push_back(e);
}

void LoaderNode::process(uint64_t blockStart, int32_t frames) {
    clearOutputs();
    // If the driver could not be set up, the node only clears its outputs each block.
    if (!driver_->ok()) {
        return;
    }
    if (!started_) {
        // The patch's stored values follow the description's defaults in the first block.
        driver_->start();
        driver_->setText(sampler::loader::PIN_FILE_NAME, file_);
        driver_->setInt(sampler::loader::PIN_BANK, bank_);
        driver_->setInt(sampler::loader::PIN_PRESET, preset_);
        started_ = true;
    }
    // This is set before processBlock, so a handle reported during the block is timed from this
    // block's start.
    blockStart_ = blockStart;
    driver_->processBlock(frames);
    // The handles gathered in this block become the output's events, and sent_ takes what that
    // output held before.
    events(sampler::loader::PIN_HANDLE).swap(sent_);
}

} // namespace plughost::patch
