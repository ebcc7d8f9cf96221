#include "host/patch/LoaderNode.h"

#include "host/patch/TimedQueue.h"

namespace plughost::patch {

LoaderNode::LoaderNode(const NewerPlugin& plugin, int32_t blockSize, float sampleRate,
                       std::u16string file, int32_t bank, int32_t preset)
    : audio_(blockSize, sampleRate),
      driver_(std::make_unique<ProcessingDriver>(plugin, u"QO Sample Loader", audio_)),
      file_(std::move(file)), bank_(bank), preset_(preset) {
    declareOutputs(kHandle + 1);
}

void LoaderNode::process(uint64_t blockStart, int32_t frames) {
    clearOutputs();
    if (!driver_->ok()) {
        return;
    }
    if (!started_) {
        // The patch's stored values follow the description's defaults in the first block.
        driver_->start();
        driver_->setText(kFileName, file_);
        driver_->setInt(kBank, bank_);
        driver_->setInt(kPreset, preset_);
        started_ = true;
    }
    driver_->processBlock(frames);
    for (const AudioHostCall& c : audio_.calls()) {
        if (c.kind == AudioHostCall::Kind::PinValue && c.pinId == kHandle) {
            handle_ = c.intValue();
            PatchEvent e;
            e.time = blockTime(blockStart, c.time);
            e.value = handle_;
            events(kHandle).push_back(e);
        }
    }
    audio_.clearCalls();
}

} // namespace plughost::patch
