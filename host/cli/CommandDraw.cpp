// plughost draw PLUGIN "ID" [--pins "0=20,1=0.5,..."] [--size WxH] [--ticks N] [--timeout MS]
//                [-o out.png]
// Draws one drawing module as the host's panel would: creates it GUI side, reports every input
// pin (the description's default unless --pins gives a value), offers the size and places it,
// attaches it, runs the UI loop until the module has asked for N redraws (or the time bound
// passes), paints it into a transparent image and writes the PNG.
#include "host/cli/ArgumentText.h"
#include "host/cli/Command.h"
#include "host/common/Utf16.h"
#include "host/gui/DrawnModule.h"
#include "host/gui/UiLoop.h"
#include "host/newer/NewerPlugin.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace plughost {
namespace {

struct DrawOptions {
    std::string plugin;
    std::string id;
    std::map<int32_t, std::string> pins; // pin index -> value text
    int32_t width = 100;
    int32_t height = 100;
    int32_t ticks = 0;
    int32_t timeoutMs = 10000;
    std::string output = "draw.png";
};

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

bool parseSize(const std::string& text, int32_t& width, int32_t& height) {
    const auto x = text.find('x');
    return x != std::string::npos && parseInt(text.substr(0, x), width) &&
           parseInt(text.substr(x + 1), height) && width > 0 && height > 0 && width <= 16384 &&
           height <= 16384;
}

bool parseArgs(const std::vector<std::string>& args, DrawOptions& o, std::string& error) {
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--pins" || a == "--size" || a == "--ticks" || a == "--timeout" || a == "-o") {
            if (!hasValue) {
                error = a + " needs a value";
                return false;
            }
            const std::string& v = args[++i];
            bool ok = true;
            if (a == "--pins") {
                ok = parsePins(v, o.pins, error);
            } else if (a == "--size") {
                ok = parseSize(v, o.width, o.height);
                if (!ok) {
                    error = valueError(a, v, "WIDTHxHEIGHT, each from 1 to 16384");
                }
            } else if (a == "--ticks") {
                ok = intOption(a, v, 0, INT32_MAX, o.ticks, error);
            } else if (a == "--timeout") {
                ok = intOption(a, v, 0, INT32_MAX, o.timeoutMs, error);
            } else {
                o.output = v;
            }
            if (!ok) {
                error = error.empty() ? "bad value for " + a + ": \"" + v + "\"" : error;
                return false;
            }
        } else {
            positional.push_back(a);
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
    const common::ModuleDescription* description = plugin->description().module(id);
    if (description == nullptr) {
        std::fprintf(stderr, "plughost draw: \"%s\" is not described beside %s\n", o.id.c_str(),
                     o.plugin.c_str());
        return 1;
    }
    for (const auto& [index, value] : o.pins) {
        const common::PinDescription* pin = description->pin(index);
        if (pin == nullptr || pin->direction != common::PinDirection::In) {
            std::fprintf(stderr, "plughost draw: \"%s\" has no input pin %d\n", o.id.c_str(),
                         index);
            return 2;
        }
    }

    gui::UiLoop loop; // before the module: its timer attaches to this loop's context
    auto module = gui::DrawnModule::create(*plugin, id, error);
    if (!module) {
        std::fprintf(stderr, "plughost draw: %s\n", error.c_str());
        return 1;
    }
    std::printf("module \"%s\"\n", o.id.c_str());
    for (const common::PinDescription& pin : description->pins) {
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
        const int32_t status = module->reportPin(pin.index, bytes);
        std::printf("pin %d %s = %s%s\n", pin.index, pin.name.c_str(), text.c_str(),
                    status == 0 ? "" : (" (status " + std::to_string(status) + ")").c_str());
    }
    const mp::MpSize size = module->chooseAndPlace(o.width, o.height);
    std::printf("size offered %dx%d, chosen %dx%d\n", o.width, o.height, size.first, size.second);

    const auto start = std::chrono::steady_clock::now();
    module->graphics()->OnAttach();
    gui::DrawingHost& drawing = module->drawingHost();
    const bool reached = loop.runUntil([&] { return drawing.redrawRequests() >= o.ticks; },
                                       std::chrono::milliseconds(o.timeoutMs));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    const int32_t requests = drawing.redrawRequests();
    std::printf("redraw requests %d in %lld ms\n", requests, static_cast<long long>(elapsed));
    const auto surface = module->paint(size.first, size.second);
    module->graphics()->OnDetach();
    module.reset();

    if (!surface->writePng(o.output, error)) {
        std::fprintf(stderr, "plughost draw: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote %s\n", o.output.c_str());
    if (!reached) {
        std::fprintf(stderr, "plughost draw: only %d of %d redraw requests within %d ms\n",
                     requests, o.ticks, o.timeoutMs);
        return 1;
    }
    return 0;
}

} // namespace

static const bool registered = registerCommand(
    {"draw",
     "draw PLUGIN \"ID\" [--pins \"0=20,1=0.5,...\"] [--size WxH] [--ticks N] [--timeout MS] "
     "[-o out.png]",
     runDraw,
     "Draws one drawing module as the host's panel would: creates it GUI side, reports every\n"
     "input pin (its description's default unless --pins gives a value), places it, runs the UI\n"
     "loop until the module has asked for N redraws or the time bound passes, paints it into a\n"
     "transparent image and writes the PNG.\n"
     "\n"
     "  --pins \"I=V,...\"   pin values by index\n"
     "  --size WxH         the module's size, each from 1 to 16384 (default 100x100)\n"
     "  --ticks N          redraw requests to wait for, 0 or more (default 0)\n"
     "  --timeout MS       the time bound in milliseconds, 0 or more (default 10000)\n"
     "  -o out.png         the PNG to write\n"});

} // namespace plughost
