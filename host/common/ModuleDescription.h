// Module descriptions: the file beside a newer-interface plug-in (build/plugins/<name>.json,
// format in docs/module-descriptions.md) that tells the host each module's pins. The host reads
// it to know which pins exist, which carry audio and what their defaults are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plughost::common {

enum class PinDirection { In, Out };

struct PinDescription {
    int32_t index = 0;
    std::string name;
    PinDirection direction = PinDirection::In;
    int32_t datatype = 0;     // mp::PDT_* code
    std::string defaultValue; // as written in the file ("" for an empty text)
    std::string list;         // choice list of an enum pin, or empty
};

struct ModuleDescription {
    std::u16string id;
    std::vector<PinDescription> pins; // in ascending index order

    // The pin with this index, or null.
    const PinDescription* pin(int32_t index) const;
};

struct PluginDescription {
    std::string plugin;
    std::vector<ModuleDescription> modules; // in file order

    // The module with exactly this id, or null.
    const ModuleDescription* module(const std::u16string& id) const;
};

// The datatype code for a description's datatype word ("int", "audio", ...), or -1.
int32_t datatypeFromName(const std::string& name);

// Parses description text. On failure returns false and sets error to one line naming what is
// wrong (bad JSON, a missing field, an unknown datatype or direction, a repeated pin index).
bool parseDescription(const std::string& text, PluginDescription& out, std::string& error);
// Reads and parses the file at path; errors start with the path.
bool readDescription(const std::string& path, PluginDescription& out, std::string& error);
// The description path beside a plug-in: the library path with its extension replaced by .json.
std::string descriptionPathFor(const std::string& pluginPath);

} // namespace plughost::common
