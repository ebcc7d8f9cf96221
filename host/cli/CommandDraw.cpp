// plughost draw PLUGIN "ID" [OPTIONS] (the options: drawOptions below)
// Draws one drawing module as the host's panel would: creates it GUI side, reports every input
// pin (the description's default unless --pins gives a value), offers the size and places it,
// attaches it, runs the UI loop until the module has asked for N redraws (or the time bound
// passes), paints it into a transparent image and writes the PNG.
#include "host/cli/Command.h"
#include "host/cli/OptionTable.h"
#include "host/common/Utf16.h"
#include "host/gui/DrawnModule.h"
#include "host/gui/UiLoop.h"
#include "host/newer/NewerPlugin.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace plughost::cli {
namespace {

struct DrawOptions {
    std::string plugin;
    std::string id;
    std::map<int32_t, std::string> pins; // pin index -> value text
    int32_t width = 0;                   // this and the rest: the table's defaults unless given
    int32_t height = 0;
    int32_t ticks = 0;
    int32_t timeoutMs = 0;
    std::string output;
};

// The widest and highest a module may be drawn.
constexpr int32_t kMaxSide = 16384;

bool parsePins(const std::string& text, std::map<int32_t, std::string>& pins, std::string& error) {
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        const auto eq = item.find('=');
        int32_t index = 0;
        if (eq == std::string::npos || !parseInt(item.substr(0, eq), index)) {
            error = "--pins: expected INDEX=VALUE, got \"" + item + "\"";
            return false;
        }
        pins[index] = item.substr(eq + 1);
    }
    return true;
}

bool parseSize(const std::string& text, int32_t& width, int32_t& height, std::string& error) {
    const auto x = text.find('x');
    if (x != std::string::npos && parseInt(text.substr(0, x), width) &&
        parseInt(text.substr(x + 1), height) && width > 0 && height > 0 && width <= kMaxSide &&
        height <= kMaxSide) {
        return true;
    }
    error = valueError("--size", text, "WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxSide));
    return false;
}

// Every option of the command, as the help lists them.
OptionTable drawOptions(DrawOptions& o) {
    std::vector<Option> options{
        {"--pins",
         "\"I=V,...\"",
         custom([&o](const std::string& v, std::string& error) {
             return parsePins(v, o.pins, error);
         }),
         {},
         "",
         "pin values by index"},
        {"--size",
         "WxH",
         custom([&o](const std::string& v, std::string& error) {
             return parseSize(v, o.width, o.height, error);
         }),
         {},
         "100x100",
         "the module's size, each from 1 to " + std::to_string(kMaxSide) + " (default {default})"},
        {"--ticks", "N", integer(0, INT32_MAX), &o.ticks, "0",
         "redraw requests to wait for, 0 or more (default {default})"},
        {"--timeout", "MS", integer(0, INT32_MAX), &o.timeoutMs, "10000",
         "the time bound in milliseconds, 0 or more (default {default})"},
        {"-o", "out.png", text(), &o.output, "draw.png", "the PNG to write"},
    };
    return OptionTable(19, std::move(options));
}

bool parseArgs(const std::vector<std::string>& args, DrawOptions& o, std::string& error) {
    const OptionTable table = drawOptions(o);
    table.setDefaults();
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const Option* option = table.find(a);
        if (option == nullptr) {
            positional.push_back(a);
            continue;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        if (!OptionTable::take(*option, args[++i], error)) {
            return false;
        }
    }
    if (positional.size() != 2) {
        error = "expected PLUGIN and module ID";
        return false;
    }
    o.plugin = positional[0];
    o.id = positional[1];
    return true;
}

// The module's description beside the plug-in. Null after the line on stderr when it has none.
const common::ModuleDescription* describedModule(const newer::NewerPlugin& plugin,
                                                 const std::u16string& id, const DrawOptions& o) {
    const common::ModuleDescription* description = plugin.description().module(id);
    if (description == nullptr) {
        std::fprintf(stderr, "plughost draw: \"%s\" is not described beside %s\n", o.id.c_str(),
                     o.plugin.c_str());
    }
    return description;
}

// Every pin --pins names must be an input of the module. 0, or 2 after the line on stderr.
int checkGivenPins(const common::ModuleDescription& description, const DrawOptions& o) {
    for (const auto& [index, value] : o.pins) {
        const common::PinDescription* pin = description.pin(index);
        if (pin == nullptr || pin->direction != common::PinDirection::In) {
            std::fprintf(stderr, "plughost draw: \"%s\" has no input pin %d\n", o.id.c_str(),
                         index);
            return 2;
        }
    }
    return 0;
}

// Reports every input pin to the module, as given or its default, one line each. 0, or 2 after
// the line on stderr.
int reportPins(gui::DrawnModule& module, const common::ModuleDescription& description,
               const DrawOptions& o) {
    for (const common::PinDescription& pin : description.pins) {
        if (pin.direction != common::PinDirection::In) {
            continue;
        }
        const auto given = o.pins.find(pin.index);
        const std::string& text = given != o.pins.end() ? given->second : pin.defaultValue;
        std::vector<uint8_t> bytes;
        if (!gui::encodePinValue(pin.datatype, text, bytes)) {
            std::fprintf(stderr, "plughost draw: pin %d (%s): \"%s\" is not a value of its type\n",
                         pin.index, pin.name.c_str(), text.c_str());
            return 2;
        }
        const int32_t status = module.reportPin(pin.index, bytes);
        std::printf("pin %d %s = %s%s\n", pin.index, pin.name.c_str(), text.c_str(),
                    status == 0 ? "" : (" (status " + std::to_string(status) + ")").c_str());
    }
    return 0;
}

// What the UI loop came to: whether the module asked for the redraws in time, and how many.
struct Animation {
    bool reached = false;
    int32_t requests = 0;
};

// Attaches the module and runs the UI loop until it has asked for o.ticks redraws or the time
// bound passes; prints how many it asked for.
Animation animate(gui::UiLoop& loop, gui::DrawnModule& module, const DrawOptions& o) {
    const auto start = std::chrono::steady_clock::now();
    module.graphics()->OnAttach();
    gui::DrawingHost& drawing = module.drawingHost();
    Animation result;
    result.reached = loop.runUntil([&] { return drawing.redrawRequests() >= o.ticks; },
                                   std::chrono::milliseconds(o.timeoutMs));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    result.requests = drawing.redrawRequests();
    std::printf("redraw requests %d in %lld ms\n", result.requests,
                static_cast<long long>(elapsed));
    return result;
}

int runDraw(const std::vector<std::string>& args) {
    DrawOptions o;
    std::string error;
    if (!parseArgs(args, o, error)) {
        std::fprintf(stderr, "plughost draw: %s\n", error.c_str());
        return 2;
    }
    const auto plugin = newer::NewerPlugin::load(o.plugin, error);
    if (!plugin) {
        std::fprintf(stderr, "plughost draw: %s\n", error.c_str());
        return 1;
    }
    const std::u16string id = common::toUtf16(o.id);
    const common::ModuleDescription* description = describedModule(*plugin, id, o);
    if (description == nullptr) {
        return 1;
    }
    if (const int misused = checkGivenPins(*description, o); misused != 0) {
        return misused;
    }

    gui::UiLoop loop; // before the module: its timer attaches to this loop's context
    auto module = gui::DrawnModule::create(*plugin, id, error);
    if (!module) {
        std::fprintf(stderr, "plughost draw: %s\n", error.c_str());
        return 1;
    }
    std::printf("module \"%s\"\n", o.id.c_str());
    if (const int misused = reportPins(*module, *description, o); misused != 0) {
        return misused;
    }
    const mp::MpSize size = module->chooseAndPlace(o.width, o.height);
    std::printf("size offered %dx%d, chosen %dx%d\n", o.width, o.height, size.first, size.second);

    const Animation animation = animate(loop, *module, o);
    const auto surface = module->paint(size.first, size.second);
    module->graphics()->OnDetach();
    module.reset();

    if (!surface->writePng(o.output, error)) {
        std::fprintf(stderr, "plughost draw: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote %s\n", o.output.c_str());
    if (!animation.reached) {
        std::fprintf(stderr, "plughost draw: only %d of %d redraw requests within %d ms\n",
                     animation.requests, o.ticks, o.timeoutMs);
        return 1;
    }
    return 0;
}

// What `plughost help draw` prints before the options.
constexpr const char* kAbout =
    "Draws one drawing module as the host's panel would: creates it GUI side, reports every\n"
    "input pin (its description's default unless --pins gives a value), places it, runs the UI\n"
    "loop until the module has asked for N redraws or the time bound passes, paints it into a\n"
    "transparent image and writes the PNG.\n";

std::string drawHelp() {
    DrawOptions unused;
    return std::string(kAbout) + "\n" + drawOptions(unused).help();
}

} // namespace

static const bool registered = registerCommand(
    {"draw",
     "draw PLUGIN \"ID\" [--pins \"0=20,1=0.5,...\"] [--size WxH] [--ticks N] [--timeout MS] "
     "[-o out.png]",
     runDraw, drawHelp()});

} // namespace plughost::cli
