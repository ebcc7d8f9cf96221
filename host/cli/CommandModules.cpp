// plughost modules PLUGIN: which module ids a plug-in offers, and for each which kinds
// (processing, gui) it creates. Newer interface: the ids of the description beside the library,
// created through the factory with a host offering every interface. Older interface: the ids
// getModuleProperties describes, created through makeModule.
#include "host/cli/Command.h"
#include "host/common/HostObject.h"
#include "host/common/Utf16.h"
#include "host/gui/DrawingHost.h"
#include "host/gui/GuiHost.h"
#include "host/newer/AudioHost.h"
#include "host/newer/NewerPlugin.h"
#include "host/older/OlderModuleHost.h"
#include "host/older/OlderPlugin.h"
#include "sdk2/Opcodes.h"
#include "sdk2/Records.h"
#include "sdk3/MpTypes.h"

#include <cstdio>

namespace plughost::cli {
namespace {

// Creates and at once releases one module; true when CreateModule returned 0.
bool creates(const newer::NewerPlugin& plugin, const std::u16string& id, int32_t kind,
             common::HostObject& host) {
    mp::IMpUnknown* module = nullptr;
    const int32_t status = plugin.createModule(id, kind, &host, &module);
    if (module != nullptr) {
        module->Release();
    }
    return status == mp::STATUS_OK && module != nullptr;
}

// The GUI side of an older module asks nothing of the host while it is only made and closed.
intptr_t SDK2_CDECL quietHostCallback(void*, int32_t, int32_t, int32_t, void*, float) {
    return 0;
}

// makeModule with the GUI type, then the GUI's own close; true when a GUI record came back.
bool createsOlderGui(const older::OlderPlugin& plugin, int32_t index) {
    void* made = plugin.makeModule(index, sdk2::MODULE_TYPE_GUI, &quietHostCallback, 0);
    if (made == nullptr) {
        return false;
    }
    auto* record = static_cast<sdk2::GuiRecord*>(made);
    if (record->magic != sdk2::GUI_RECORD_MAGIC || record->dispatcher == nullptr) {
        return false; // not a GUI record: nothing the host may safely call
    }
    record->dispatcher(record, sdk2::GUI_CLOSE, 0, 0, nullptr, 0.0f);
    return true;
}

int listOlderModules(const older::OlderPlugin& plugin) {
    older::ModuleInfo info;
    for (int32_t index = 0; plugin.describe(index, info); ++index) {
        std::string line = "\"" + info.id + "\"";
        std::string error;
        if (older::OlderModuleHost::create(plugin, {}, error, index)) {
            line += " processing"; // closed again as the host object goes
        }
        if (createsOlderGui(plugin, index)) {
            line += " gui";
        }
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

int runModules(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: plughost modules PLUGIN\n");
        return 2;
    }
    std::string error;
    const auto plugin = newer::NewerPlugin::load(args[0], error);
    if (!plugin) {
        std::string olderError;
        if (const auto olderPlugin = older::OlderPlugin::load(args[0], olderError)) {
            return listOlderModules(*olderPlugin);
        }
        std::fprintf(stderr, "plughost modules: %s\n", error.c_str());
        return 1;
    }
    // A host offering every interface a module may ask for.
    newer::AudioHost audio;
    common::HostObject host;
    host.offer(mp::MP_IID_AUDIO_HOST, static_cast<mp::IMpAudioHost*>(&audio));
    gui::GuiHost gui;
    host.offer(mp::MP_IID_GUI_HOST, static_cast<mp::IMpGuiHost*>(&gui));
    gui::DrawingHost drawing;
    host.offer(mp::SE_IID_GRAPHICS_COMPOSITED_HOST,
               static_cast<mp::ISeGraphicsCompositedHost*>(&drawing));

    for (const common::ModuleDescription& module : plugin->description().modules) {
        std::string line = "\"" + common::toUtf8(module.id) + "\"";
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
     runModules,
     "Lists the module ids a plug-in offers and, for each, which kinds it creates (processing,\n"
     "gui). Newer interface: the ids of the description beside the library, created through the\n"
     "factory. Older interface: the ids getModuleProperties describes, created through\n"
     "makeModule.\n"});

} // namespace
} // namespace plughost::cli
