// Shared by the two older-interface fuzz targets: the plug-in loaded once, an instance opened by
// our older host with the input's choices, and the script operations both targets understand.
#pragma once

#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzSupport.h"
#include "host/older/OlderModuleHost.h"
#include "host/older/OlderPlugin.h"

#include <cmath>
#include <memory>
#include <string>

namespace fuzz {

using plughost::older::OlderHostOptions;
using plughost::older::OlderModuleHost;
using plughost::older::OlderPlugin;

inline const OlderPlugin& olderPlugin(const char* name) {
    static std::unique_ptr<OlderPlugin> plugin = [name] {
        std::string error;
        auto p = OlderPlugin::load(pluginDir() + "/" + name + ".so", error);
        if (!p) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        return p;
    }();
    return *plugin;
}

// An instance in our older host, its block size from the input (mostly 64, sometimes 1..128),
// without the call history a long script would pile up. options receives what it was made with.
inline std::unique_ptr<OlderModuleHost> olderHostFromInput(const OlderPlugin& plugin, FuzzBytes& in,
                                                           OlderHostOptions& options) {
    options = OlderHostOptions{};
    const uint8_t block = in.u8();
    options.blockSize = block < 0x80 ? 64 : 1 + block % 128;
    options.keepHistory = false;
    std::string error;
    auto host = OlderModuleHost::create(plugin, options, error);
    FUZZ_CHECK(host != nullptr);
    return host;
}

// A value for a pin: list pins mostly a small value around their lists' ranges, sometimes any
// 16-bit value; sample pins any float a patch can hold (finite, within a range no control
// reaches in practice).
inline double pinValue(FuzzBytes& in, bool samplePin) {
    if (samplePin) {
        return double(in.i32()) / 65536.0;
    }
    const uint16_t raw = in.u16();
    return (raw & 0x8000) ? double(int16_t(raw)) : double(int32_t(raw % 40) - 4);
}

// A pin status as the host sends it: the three it knows, sometimes anything.
inline int32_t pinStatus(FuzzBytes& in) {
    const uint8_t s = in.u8();
    return s < 0xF0 ? int32_t(s % 3) : int32_t(in.u32());
}

// Every sample of every sample output in the block just run is finite.
inline void checkFiniteOutputs(const OlderModuleHost& host) {
    for (size_t pin = 0; pin < host.pins().size(); ++pin) {
        if (host.pins()[pin].direction != sdk2::DR_OUT) {
            continue;
        }
        for (float v : host.buffer(int32_t(pin))) {
            FUZZ_CHECK(std::isfinite(v));
        }
    }
}

} // namespace fuzz
