// Every GUI module of qoguitools and the SoundFont loader GUI of zorsampler, through our GUI host:
// reports on any pin id with any byte size and any bytes, stores and notifications on their own,
// and Activate, in any order.
//
// Input: which module, then a script of operations until the input ends; a report may name a file
// made of the input's remaining bytes (for the loader GUI's file-name pin).
// Invariants: no fault; every value the module sends is for one of its described pins, with
// voice 0 and the size of that pin's type (4 for int and float, 1 for bool, an even number of
// bytes for text); what the system command hands to the desktop's opener is one operand, never an
// option, and never longer than its 259-character buffer can hold.
//
// The system command starts xdg-open with posix_spawnp. This program defines posix_spawnp itself
// (the plug-in's call binds to the executable's definition before the C library's): it checks the
// arguments and starts nothing, answering as if no opener were installed. No program runs for an
// input, and no child or reaping thread is left when the run ends, which the leak check at exit
// must not meet.
#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzSupport.h"
#include "host/gui/GuiModuleDriver.h"
#include "host/newer/NewerPlugin.h"
#include "sdk3/MpTypes.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <vector>

namespace {

using plughost::common::ModuleDescription;
using plughost::gui::GuiModuleDriver;
using plughost::newer::NewerPlugin;

struct Candidate {
    const NewerPlugin* plugin;
    const ModuleDescription* description;
};

struct Catalogue {
    std::unique_ptr<NewerPlugin> guitools;
    std::unique_ptr<NewerPlugin> sampler;
    std::vector<Candidate> modules;
};

std::unique_ptr<NewerPlugin> loadPlugin(const std::string& name) {
    std::string error;
    auto plugin = NewerPlugin::load(fuzz::pluginDir() + "/" + name + ".so", error);
    if (!plugin) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    return plugin;
}

const Catalogue& catalogue() {
    static const Catalogue c = [] {
        Catalogue c;
        c.guitools = loadPlugin("qoguitools");
        c.sampler = loadPlugin("zorsampler");
        for (const auto& m : c.guitools->description().modules) {
            c.modules.push_back({c.guitools.get(), &m});
        }
        const ModuleDescription* loaderGui =
            c.sampler->description().module(u"QO Sample Loader2Gui");
        FUZZ_CHECK(loaderGui != nullptr);
        c.modules.push_back({c.sampler.get(), loaderGui});
        return c;
    }();
    return c;
}

int32_t sizeOfType(int32_t datatype) {
    switch (datatype) {
    case mp::PDT_BOOL:
        return 1;
    case mp::PDT_TEXT:
        return -1; // any even size
    default:
        return 4; // int, enum, float
    }
}

void checkSends(GuiModuleDriver& gui, const ModuleDescription& description) {
    for (const auto& send : gui.host().sends()) {
        const auto* pin = description.pin(send.pinId);
        FUZZ_CHECK(pin != nullptr);
        FUZZ_CHECK(send.voice == 0);
        const int32_t expected = sizeOfType(pin->datatype);
        const size_t size = send.value.bytes.size();
        if (expected < 0) {
            FUZZ_CHECK(size % 2 == 0);
        } else {
            FUZZ_CHECK(size == size_t(expected));
        }
    }
    gui.host().clearSends();
}

// A pin id: mostly a described one, sometimes any id.
int32_t pinId(fuzz::FuzzBytes& in, const ModuleDescription& description) {
    const uint8_t pick = in.u8();
    if (pick >= 0xF0 || description.pins.empty()) {
        return in.i32();
    }
    return description.pins[pick % description.pins.size()].index;
}

// A byte size: mostly the pin's own, sometimes any small size, now and then a negative one.
int32_t byteSize(fuzz::FuzzBytes& in, const ModuleDescription& description, int32_t pin) {
    const uint8_t pick = in.u8();
    const auto* described = description.pin(pin);
    if (pick < 0x80 && described != nullptr) {
        const int32_t own = sizeOfType(described->datatype);
        return own > 0 ? own : 2 * (pick % 24);
    }
    if (pick >= 0xF8) {
        return -int32_t(1 + (pick & 7)) * (pick == 0xFF ? 0x10000000 : 1);
    }
    return pick % 40;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
posix_spawnp(pid_t*, const char* file, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
             char* const argv[], char* const[]) {
    FUZZ_CHECK(std::strcmp(file, "xdg-open") == 0);
    FUZZ_CHECK(argv[0] != nullptr && argv[1] != nullptr && argv[2] == nullptr);
    const char* operand = argv[1];
    FUZZ_CHECK(operand[0] != '-');
    // 259 UTF-16 units make at most 3 bytes of UTF-8 each, after at most "./".
    FUZZ_CHECK(std::strlen(operand) <= 2 + 259 * 3);
    return ENOENT;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const Catalogue& cat = catalogue();
    fuzz::FuzzBytes in(bytes, size);
    const Candidate& chosen = cat.modules[in.u16() % cat.modules.size()];
    const ModuleDescription& description = *chosen.description;

    GuiModuleDriver gui(*chosen.plugin, description.id, GuiModuleDriver::Offers{true, true});
    FUZZ_CHECK(gui.createStatus() == mp::STATUS_OK && gui.module() != nullptr);
    gui.host().files().setSearchPath({fuzz::scratchFolder()});

    for (int ops = 0; ops < 300 && in.remaining() > 0; ++ops) {
        switch (in.u8() % 5) {
        case 0: { // a report: store, then notify
            const int32_t pin = pinId(in, description);
            const int32_t n = byteSize(in, description, pin);
            const std::vector<uint8_t> value = in.bytes(n > 0 ? size_t(n) : 0);
            if (n > 0 && value.size() < size_t(n)) {
                break; // the input ran out: a host never claims more bytes than it passes
            }
            static const uint8_t none = 0;
            gui.reportRaw(pin, n, n > 0 ? value.data() : &none);
            break;
        }
        case 1:
            gui.activate();
            break;
        case 2: { // a store without notification
            const int32_t pin = pinId(in, description);
            const int32_t v = in.i32();
            gui.module()->SetPinValue(pin, int32_t(in.u8() % 3), sizeof v, &v);
            break;
        }
        case 3: // a notification without a store
            gui.module()->NotifyPinUpdate(pinId(in, description), 0);
            break;
        case 4: { // a file of the remaining bytes, named on a text report
            const std::vector<uint8_t> file = in.rest();
            std::ofstream(fuzz::scratchFolder() + "/gui.sf2", std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
            const std::u16string name = u"gui.sf2";
            gui.reportRaw(0, int32_t(name.size() * 2), name.data());
            break;
        }
        }
        checkSends(gui, description);
    }
    return 0;
}
