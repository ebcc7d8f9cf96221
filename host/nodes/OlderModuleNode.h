// A patch node that runs one older-interface module: module 0 of its plug-in, in an
// OlderModuleHost with the patch's block size and sample rate that keeps neither sample history
// nor a record of calls (a node that passes the module's outputs on is the host's output sink).
// Every such node is made the same way:
//
//     auto node = makeOlderModuleNode<PolyphonyNode>(*plugin, blockSize, rate, settings, error);
//
// Node names the module it runs (Node::kModuleId) and is constructed from the made module and the
// settings: its constructor sets the module's inputs (the reports after open carry them) and
// attaches its sink; then the module opens.
#pragma once

#include "host/older/OlderModuleHost.h"
#include "host/older/OlderPlugin.h"
#include "host/patch/Patch.h"
#include "host/patch/TimedQueue.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace plughost::nodes {

class OlderModuleNode : public patch::PatchNode {
public:
    older::OlderModuleHost& host() { return *host_; }
    void makeRoom(int32_t events) override {
        PatchNode::makeRoom(events);
        arrived_.reserve(static_cast<size_t>(std::max(events, 0)));
        host_->makeRoom(events, std::min(events, patch::kVoiceEventRoom));
    }

protected:
    explicit OlderModuleNode(std::unique_ptr<older::OlderModuleHost> made)
        : host_(std::move(made)) {
        arrived_.reserve(kArrivalRoom);
    }

    // What reaches a module pin is kept until the node's next process call (the patch may have
    // left a resting node uncalled: the module's clock lags until then, and the host dates what
    // is queued no earlier than its clock).
    void arrive(int32_t pin, const patch::PatchEvent& event) { arrived_.push_back({pin, event}); }
    // The first thing a process call does: the module's clock moved to blockStart as suspended or
    // sleeping blocks would have moved it, then what arrived handed to the module in its order
    // (values as pin changes, MIDI queued on the pin).
    void catchUp(uint64_t blockStart);

    std::unique_ptr<older::OlderModuleHost> host_;

private:
    static constexpr size_t kArrivalRoom = 64; // a block's worth without growing
    std::vector<patch::TimedInput> arrived_;
};

// Module 0 of plugin, which must be the module `id`, made (not yet opened). Null with one line in
// error when the plug-in offers no such module or makes none.
std::unique_ptr<older::OlderModuleHost> makeOlderModule(const older::OlderPlugin& plugin,
                                                        const char* id, int32_t blockSize,
                                                        float sampleRate, std::string& error);

template <class Node, class Settings>
std::unique_ptr<Node> makeOlderModuleNode(const older::OlderPlugin& plugin, int32_t blockSize,
                                          float sampleRate, const Settings& settings,
                                          std::string& error) {
    auto made = makeOlderModule(plugin, Node::kModuleId, blockSize, sampleRate, error);
    if (!made) {
        return nullptr;
    }
    auto node = std::make_unique<Node>(std::move(made), settings);
    node->host().open();
    return node;
}

} // namespace plughost::nodes
