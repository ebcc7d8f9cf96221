/*
 * Loads a newer-interface plug-in library, takes its factory object from MP_GetFactory, narrows it
 * to IMpFactory and reads the module description beside it, then passes module creation and
 * build-info requests straight to that factory. Two factory references are held: the one
 * MP_GetFactory returned and the one QueryInterface returned. The destructor releases each of
 * them.
 */
#include "host/newer/NewerPlugin.h"

#include <vector>

namespace plughost::newer {

namespace {
using GetFactoryFunction = int32_t(MP_STDCALL*)(void** factory);
}

std::unique_ptr<NewerPlugin> NewerPlugin::load(const std::string& path, std::string& error) {
    // Built before any step can fail, so an early return destroys it and the destructor releases
    // whatever references were already taken.
    std::unique_ptr<NewerPlugin> plugin(new NewerPlugin());
    plugin->library_ = common::SharedLibrary::open(path, error);
    if (!plugin->library_) {
        return nullptr;
    }
    auto getFactory =
        reinterpret_cast<GetFactoryFunction>(plugin->library_->symbol("MP_GetFactory"));
    if (getFactory == nullptr) {
        error = path + ": not a newer-interface plug-in (no MP_GetFactory export)";
        return nullptr;
    }
    void* unknown = nullptr;
    const int32_t status = getFactory(&unknown);
    if (status != mp::STATUS_OK || unknown == nullptr) {
        error = path + ": MP_GetFactory failed (status " + std::to_string(status) + ")";
        return nullptr;
    }
    plugin->factoryUnknown_ = static_cast<mp::IMpUnknown*>(unknown);
    void* factory = nullptr;
    if (plugin->factoryUnknown_->QueryInterface(&mp::MP_IID_FACTORY, &factory) != mp::STATUS_OK ||
        factory == nullptr) {
        error = path + ": the factory does not offer IMpFactory";
        return nullptr;
    }
    plugin->factoryInterface_ = static_cast<mp::IMpFactory*>(factory);
    // If the description cannot be read, both factory references are still released by the
    // destructor as the plug-in is dropped.
    if (!common::readDescription(common::descriptionPathFor(path), plugin->pluginDescription_,
                                 error)) {
        return nullptr;
    }
    return plugin;
}

NewerPlugin::~NewerPlugin() {
    if (factoryInterface_ != nullptr) {
        factoryInterface_->Release();
    }
    if (factoryUnknown_ != nullptr) {
        factoryUnknown_->Release();
    }
}

int32_t NewerPlugin::createModule(const std::u16string& id, int32_t kind,
                                  mp::IMpUnknown* hostObject, mp::IMpUnknown** module) const {
    void* object = nullptr;
    const int32_t status = factoryInterface_->CreateModule(id.c_str(), kind, hostObject, &object);
    *module = static_cast<mp::IMpUnknown*>(object);
    return status;
}

// Example: bufferLength 64 gives 66 '#' characters, and text keeps everything before the first
// zero. A plug-in that writes no terminator yields its characters followed by '#' marks, and a
// length of 0 or less with nothing written yields "##".
int32_t NewerPlugin::buildInfo(int32_t& version, std::u16string& text, int32_t bufferLength) const {
    // Two spare characters past the stated length show whether the plug-in wrote beyond it.
    std::vector<char16_t> buffer(static_cast<size_t>(bufferLength > 0 ? bufferLength : 0) + 2,
                                 u'#');
    version = 0;
    const int32_t status = factoryInterface_->GetBuildInfo(&version, bufferLength, buffer.data());
    text.clear();
    for (char16_t c : buffer) {
        if (c == u'\0') {
            break;
        }
        text += c;
    }
    return status;
}

} // namespace plughost::newer
