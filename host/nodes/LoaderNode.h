// "QO Sample Loader" of zorsampler in a patch: created through the plug-in's factory, given a
// file, a bank and a preset in its first block and later files, banks and presets at their times
// (from its list, or from its input: a number n for file n / kNumbersPerFile of its files, bank
// (n % kNumbersPerFile) / 128 and preset n % 128), and publishing the handle it sends on "Handle"
// (read from the module as it sends it: the node is its audio host's sink). A file the host makes
// itself (common::VirtualFile) reaches the module through the node's file services under the
// file's name.
#pragma once

#include "host/newer/AudioHost.h"
#include "host/newer/NewerPlugin.h"
#include "host/newer/ProcessingDriver.h"
#include "host/patch/Patch.h"
#include "sampler/SampleLoader2PinIndex.h"

#include <memory>
#include <string>
#include <vector>

namespace plughost::nodes {

// A file (of the node's), bank and preset for the loader's pins from host time `time` on.
struct LoaderSelection {
    uint64_t time = 0;
    int32_t bank = 0;
    int32_t preset = 0;
    int32_t file = 0;
};

// A file the loader may be given: its name, and the file itself when the host made it.
struct LoaderFile {
    std::u16string name;
    std::shared_ptr<const common::VirtualFile> made;
};

class LoaderNode : public patch::PatchNode, private newer::AudioHostSink {
public:
    enum Input : int32_t { PIN_PRESET_NUMBER = 0 };
    // The numbers of one file on the input: bank and preset of up to 512 x 128 presets.
    static constexpr int32_t kNumbersPerFile = 65536;

    // selections: by time; the first is set in the first block whatever its time; each names
    // one of files.
    LoaderNode(const newer::NewerPlugin& plugin, int32_t blockSize, float sampleRate,
               std::vector<LoaderFile> files, std::vector<LoaderSelection> selections);

    bool ok() const { return driver_->ok(); }
    const std::string& error() const { return driver_->error(); }

    void process(uint64_t blockStart, int32_t frames) override;
    void receive(int32_t input, const patch::PatchEvent& event) override;
    // Every selection made and none asked for: the module, moved by its pins alone, has nothing
    // to do.
    bool resting() const override {
        return started_ && nextSelection_ >= selections_.size() && asked_.empty();
    }

    // The last handle the module sent; -1 before it sent one or when it could not load the file.
    int32_t handle() const { return handle_; }

private:
    void pinValue(int32_t time, int32_t pinId, std::span<const uint8_t> bytes) override;

    newer::AudioHost audio_;
    std::unique_ptr<newer::ProcessingDriver> driver_;
    std::vector<LoaderFile> files_;
    std::vector<LoaderSelection> selections_;
    size_t nextSelection_ = 0;
    std::vector<LoaderSelection> asked_; // from the input, in time order
    LoaderSelection current_;
    bool started_ = false;
    // Sets the module's pins to s at sample `at` of the block (-1: at its start, the first time).
    void select(const LoaderSelection& s, int32_t at);
    int32_t handle_ = -1;
    uint64_t blockStart_ = 0;
    std::vector<patch::PatchEvent> sent_; // handles sent since the last block
};

} // namespace plughost::nodes
