// plughost modules PLUGIN: which module ids a newer-interface plug-in describes, and for each
// which kinds (processing, gui) its factory creates with a host offering every interface.
#include "host/cli/Command.h"
#include "host/common/HostObject.h"
#include "host/common/Utf16.h"
#include "host/gui/DrawingHost.h"
#include "host/gui/GuiHost.h"
#include "host/newer/AudioHost.h"
#include "host/newer/NewerPlugin.h"
#include "sdk3/MpTypes.h"

#include <cstdio>

namespace plughost {
namespace {

// Creates and at once releases one module; true when CreateModule returned 0.
bool creates(const NewerPlugin& plugin, const std::u16string& id, int32_t kind, HostObject& host) {
    mp::IMpUnknown* module = nullptr;
    const int32_t status = plugin.createModule(id, kind, &host, &module);
    if (module != nullptr) {
        module->Release();
    }
    return status == mp::STATUS_OK && module != nullptr;
}

int runModules(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: plughost modules PLUGIN\n");
        return 2;
    }
    std::string error;
    const auto plugin = NewerPlugin::load(args[0], error);
    if (!plugin) {
        std::fprintf(stderr, "plughost modules: %s\n", error.c_str());
        return 1;
    }
    // A host offering every interface a module may ask for.
    AudioHost audio;
    HostObject host;
    host.offer(mp::MP_IID_AUDIO_HOST, static_cast<mp::IMpAudioHost*>(&audio));
    GuiHost gui;
    host.offer(mp::MP_IID_GUI_HOST, static_cast<mp::IMpGuiHost*>(&gui));
    DrawingHost drawing;
    host.offer(mp::SE_IID_GRAPHICS_COMPOSITED_HOST,
               static_cast<mp::ISeGraphicsCompositedHost*>(&drawing));

    for (const ModuleDescription& module : plugin->description().modules) {
        std::string line = "\"" + toUtf8(module.id) + "\"";
        if (creates(*plugin, module.id, mp::MP_KIND_PROCESSING, host)) {
            line += " processing";
        }
        if (creates(*plugin, module.id, mp::MP_KIND_GUI, host)) {
            line += " gui";
        }
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

const bool registered = registerCommand(
    {"modules", "modules PLUGIN   list the module ids of a plug-in and the kinds each creates",
     runModules});

} // namespace
} // namespace plughost
