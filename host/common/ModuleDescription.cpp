/*
 * Reads a plug-in's JSON module description into a PluginDescription. readDescription loads the
 * whole file and hands the text to parseDescription. That checks the root object and passes each
 * module entry to parseModule, which passes each pin entry to parsePin. Every step writes a
 * one-line error and stops at the first failure. Modules keep file order and must have distinct
 * ids, while pins must have distinct indexes and are sorted by index once all are read.
 * descriptionPathFor gives the file name beside a library.
 */
#include "host/common/ModuleDescription.h"

#include "host/common/Utf16.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace plughost::common {

namespace {

using nlohmann::json;

struct DatatypeName {
    const char* name;
    int32_t code;
};
// The codes are the plug-ins' PDT_* values.
constexpr DatatypeName kDatatypes[] = {{"enum", 0},  {"text", 1},  {"bool", 4},
                                       {"audio", 5}, {"float", 6}, {"int", 8}};

// Reads a required string member; false (with error) when it is missing or not a string.
bool stringMember(const json& object, const char* key, const std::string& where, std::string& out,
                  std::string& error) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        error = where + ": missing text field \"" + key + "\"";
        return false;
    }
    out = found->get<std::string>();
    return true;
}

bool parsePin(const json& p, const std::string& where, PinDescription& pin, std::string& error) {
    if (!p.is_object()) {
        error = where + ": a pin is not an object";
        return false;
    }
    const auto index = p.find("index");
    // The index must be an integer from 0 to INT32_MAX before get<int32_t> converts it, so -1 and
    // 2147483648 are both rejected here and never wrap.
    if (index == p.end() || !index->is_number_integer() || *index < 0 || *index > INT32_MAX) {
        error = where + ": a pin has no valid \"index\"";
        return false;
    }
    pin.index = index->get<int32_t>();
    // Built once the index is known, so later messages name the pin, as in: module "x" pin 3:
    // unknown direction "up".
    const std::string pinWhere = where + " pin " + std::to_string(pin.index);
    std::string direction;
    std::string datatype;
    // Short-circuits, so the error names the first missing field in the order name, direction,
    // datatype.
    if (!stringMember(p, "name", pinWhere, pin.name, error) ||
        !stringMember(p, "direction", pinWhere, direction, error) ||
        !stringMember(p, "datatype", pinWhere, datatype, error)) {
        return false;
    }
    if (direction == "in") {
        pin.direction = PinDirection::In;
    } else if (direction == "out") {
        pin.direction = PinDirection::Out;
    } else {
        error = pinWhere + ": unknown direction \"" + direction + "\"";
        return false;
    }
    // An exact, case-sensitive match against the table, so "Int" gives -1 and is rejected.
    pin.datatype = datatypeFromName(datatype);
    if (pin.datatype < 0) {
        error = pinWhere + ": unknown datatype \"" + datatype + "\"";
        return false;
    }
    // Both "default" and "list" are optional, and an absent one leaves the freshly constructed
    // pin's empty string.
    const auto fallback = p.find("default");
    if (fallback != p.end()) {
        if (!fallback->is_string()) {
            error = pinWhere + ": \"default\" is not text";
            return false;
        }
        pin.defaultValue = fallback->get<std::string>();
    }
    const auto list = p.find("list");
    if (list != p.end()) {
        if (!list->is_string()) {
            error = pinWhere + ": \"list\" is not text";
            return false;
        }
        pin.list = list->get<std::string>();
    }
    return true;
}

bool parseModule(const json& m, ModuleDescription& module, std::string& error) {
    if (!m.is_object()) {
        error = "a module entry is not an object";
        return false;
    }
    std::string id;
    if (!stringMember(m, "id", "module", id, error)) {
        return false;
    }
    // Malformed UTF-8 in the id becomes U+FFFD, while messages quote the id as written.
    module.id = toUtf16(id);
    const std::string where = "module \"" + id + "\"";
    const auto pins = m.find("pins");
    if (pins == m.end() || !pins->is_array()) {
        error = where + ": missing \"pins\" list";
        return false;
    }
    for (const json& p : *pins) {
        PinDescription pin;
        if (!parsePin(p, where, pin, error)) {
            return false;
        }
        // Checked against the pins kept so far, before sorting, and pin() scans linearly, so the
        // order does not matter here.
        if (module.pin(pin.index) != nullptr) {
            error = where + ": pin index " + std::to_string(pin.index) + " appears twice";
            return false;
        }
        module.pins.push_back(std::move(pin));
    }
    // Indexes are distinct by now, so no ties arise and a plain sort gives the ascending order the
    // header promises.
    std::sort(module.pins.begin(), module.pins.end(),
              [](const PinDescription& a, const PinDescription& b) { return a.index < b.index; });
    return true;
}

} // namespace

const PinDescription* ModuleDescription::pin(int32_t index) const {
    for (const PinDescription& p : pins) {
        if (p.index == index) {
            return &p;
        }
    }
    return nullptr;
}

const ModuleDescription* PluginDescription::module(const std::u16string& id) const {
    for (const ModuleDescription& m : modules) {
        if (m.id == id) {
            return &m;
        }
    }
    return nullptr;
}

int32_t datatypeFromName(const std::string& name) {
    for (const DatatypeName& d : kDatatypes) {
        if (name == d.name) {
            return d.code;
        }
    }
    return -1;
}

bool parseDescription(const std::string& text, PluginDescription& out, std::string& error) {
    // Reset first, so on failure out holds only what was parsed before the failing entry.
    out = PluginDescription{};
    // With exceptions off, bad JSON yields a discarded value instead of throwing.
    const json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!root.is_object()) {
        error = "the description is not a JSON object";
        return false;
    }
    if (!stringMember(root, "plugin", "description", out.plugin, error)) {
        return false;
    }
    const auto modules = root.find("modules");
    if (modules == root.end() || !modules->is_array()) {
        error = "description: missing \"modules\" list";
        return false;
    }
    for (const json& m : *modules) {
        ModuleDescription module;
        if (!parseModule(m, module, error)) {
            return false;
        }
        if (out.module(module.id) != nullptr) {
            error = "module \"" + toUtf8(module.id) + "\" is described twice";
            return false;
        }
        out.modules.push_back(std::move(module));
    }
    return true;
}

bool readDescription(const std::string& path, PluginDescription& out, std::string& error) {
    // Binary mode passes the bytes through with no newline translation.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot read the module description";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!parseDescription(text.str(), out, error)) {
        // The parse error gains the path as a prefix, as in: synth.json: not valid JSON.
        error = path + ": " + error;
        return false;
    }
    return true;
}

std::string descriptionPathFor(const std::string& pluginPath) {
    const size_t slash = pluginPath.find_last_of("/\\");
    const size_t dot = pluginPath.find_last_of('.');
    // A dot that comes before the last separator belongs to a directory: "a.v2/synth" becomes
    // "a.v2/synth.json", and "a/synth.dll" becomes "a/synth.json".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return pluginPath + ".json";
    }
    return pluginPath.substr(0, dot) + ".json";
}

} // namespace plughost::common
