#include "host/nodes/OlderModuleNode.h"

namespace plughost::nodes {

std::unique_ptr<older::OlderModuleHost> makeOlderModule(const older::OlderPlugin& plugin,
                                                        const char* id, int32_t blockSize,
                                                        float sampleRate, std::string& error) {
    older::ModuleInfo info;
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
