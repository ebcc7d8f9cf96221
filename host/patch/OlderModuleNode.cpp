/*
 * Opens module 0 of an older-interface plug-in for a patch node: checks its id, creates a host
 * with the patch's block size and rate and no history, runs the caller's preset, then opens it.
 */
#include "host/patch/OlderModuleNode.h"

namespace plughost::patch {

std::unique_ptr<older::OlderModuleHost>
openOlderModule(const older::OlderPlugin& plugin, const char* id, int32_t blockSize,
                float sampleRate, const std::function<void(older::OlderModuleHost&)>& preset,
                std::string& error) {
    older::ModuleInfo info;
    if (!plugin.describe(0, info) || info.id != id) {
        error = plugin.library().path() + ": no module " + id;
        return nullptr;
    }
    older::OlderHostOptions options;
    options.blockSize = blockSize;
    options.sampleRate = sampleRate;
    options.keepHistory = false;
    auto host = older::OlderModuleHost::create(plugin, options, error);
    if (!host) {
        return nullptr;
    }
    // The preset runs before open, so the reports sent during open carry its inputs.
    preset(*host);
    host->open();
    return host;
}

} // namespace plughost::patch
