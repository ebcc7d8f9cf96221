/*
 * Hands a module that may have lagged behind the inputs that reached its pins, and makes the
 * older-interface module a node runs. catchUp first moves the host's clock to the block's start.
 * Then it replays the buffered arrivals in the order they came.
 */
#include "host/nodes/OlderModuleNode.h"

namespace plughost::nodes {

void OlderModuleNode::catchUp(uint64_t blockStart) {
    // Resting first brings the clock to blockStart, as skipped blocks would have, before anything
    // is queued against it.
    host_->restUntil(blockStart);
    for (const patch::TimedInput& p : arrived_) {
        if (p.event.kind == patch::PatchEvent::Kind::Midi) {
            host_->queueMidi(p.input, p.event.time, static_cast<int32_t>(p.event.message));
        } else {
            host_->setInput(p.input, p.event.value, p.event.time);
        }
    }
    // clear keeps the reserved capacity, so the next block's arrivals do not allocate.
    arrived_.clear();
}

std::unique_ptr<older::OlderModuleHost> makeOlderModule(const older::OlderPlugin& plugin,
                                                        const char* id, int32_t blockSize,
                                                        float sampleRate, std::string& error) {
    older::ModuleInfo info;
    // Only module 0 is described; a plug-in whose first module has another id fails here, even if
    // a later module matches.
    if (!plugin.describe(0, info) || info.id != id) {
        error = plugin.library().path() + ": no module " + id;
        return nullptr;
    }
    older::OlderHostOptions options;
    options.blockSize = blockSize;
    options.sampleRate = sampleRate;
    options.keepHistory = false;
    options.keepCalls = false;
    return older::OlderModuleHost::create(plugin, options, error);
}

} // namespace plughost::nodes
