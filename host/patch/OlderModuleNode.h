// A patch node that runs one older-interface module: module 0 of its plug-in, in an
// OlderModuleHost with the patch's block size and sample rate, keeping no sample history. Every
// such node is made the same way:
//
//     auto node = makeOlderModuleNode<PolyphonyNode>(*plugin, blockSize, rate, settings, error);
//
// Node names the module it runs (Node::kModuleId), sets its inputs before the module opens
// (static Node::presetInputs(host, settings), so the reports after open carry them) and is made
// from the opened host.
#pragma once

#include "host/older/OlderModuleHost.h"
#include "host/older/OlderPlugin.h"
#include "host/patch/Patch.h"

#include <functional>
#include <memory>
#include <string>

namespace plughost::patch {

class OlderModuleNode : public PatchNode {
public:
    older::OlderModuleHost& host() { return *host_; }

protected:
    explicit OlderModuleNode(std::unique_ptr<older::OlderModuleHost> opened)
        : host_(std::move(opened)) {}

    std::unique_ptr<older::OlderModuleHost> host_;
};

// Module 0 of plugin, which must be the module `id`, made and opened after preset has set its
// inputs. Null with one line in error when the plug-in offers no such module or makes none.
std::unique_ptr<older::OlderModuleHost>
openOlderModule(const older::OlderPlugin& plugin, const char* id, int32_t blockSize,
                float sampleRate, const std::function<void(older::OlderModuleHost&)>& preset,
                std::string& error);

template <class Node, class Settings>
std::unique_ptr<Node> makeOlderModuleNode(const older::OlderPlugin& plugin, int32_t blockSize,
                                          float sampleRate, const Settings& settings,
                                          std::string& error) {
    auto host = openOlderModule(
        plugin, Node::kModuleId, blockSize, sampleRate,
        [&settings](older::OlderModuleHost& h) { Node::presetInputs(h, settings); }, error);
    return host ? std::make_unique<Node>(std::move(host)) : nullptr;
}

} // namespace plughost::patch
