// SoundFont bytes through the whole sampler: "QO Sample Loader"s acquire the file for a few
// bank/preset combinations, a "QO Sample Player" plays a series of notes with every
// interpolation kind, pitch and gate constant or streaming, then everything is released.
//
// Input: a fixed-size script (kScriptSize bytes: loaders, then notes), then the file's bytes.
// Invariants: every handle a loader publishes is -1 or in the store; every output sample is
// finite; after the last module is released the store is empty and every SoundfontData the run
// saw has been freed.
//
// The modules come from a fuzz copy of zorsampler (same sources) that also exports a look at the
// store; they are created and driven through the host library as the real host would.
#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzSupport.h"
#include "host/newer/AudioHost.h"
#include "host/newer/NewerPlugin.h"
#include "host/newer/ProcessingDriver.h"
#include "sampler/SampleLoader2PinIndex.h"
#include "sampler/SoundfontOscillator2PinIndex.h"

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using plughost::newer::AudioHost;
using plughost::newer::AudioHostCall;
using plughost::newer::ProcessingDriver;

constexpr size_t kScriptSize = 112;
constexpr int32_t kBlock = 64;
constexpr int kMaxLoaders = 3;
constexpr int kMaxNotes = 12;

struct Library {
    std::unique_ptr<plughost::newer::NewerPlugin> plugin;
    int32_t (*storeSize)() = nullptr;
    const void* (*storeData)(int32_t) = nullptr;
};

const Library& library() {
    static const Library lib = [] {
        Library l;
        const std::string path = fuzz::pluginDir() + "/zorsampler_fuzz.so";
        std::string error;
        l.plugin = plughost::newer::NewerPlugin::load(path, error);
        if (!l.plugin) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        FUZZ_CHECK(handle != nullptr);
        l.storeSize = reinterpret_cast<int32_t (*)()>(dlsym(handle, "plugkitFuzzStoreSize"));
        l.storeData =
            reinterpret_cast<const void* (*)(int32_t)>(dlsym(handle, "plugkitFuzzStoreData"));
        FUZZ_CHECK(l.storeSize != nullptr && l.storeData != nullptr);
        return l;
    }();
    return lib;
}

struct Loader {
    std::unique_ptr<AudioHost> audio;
    std::unique_ptr<ProcessingDriver> driver;
    int32_t handle = -1;
};

struct Note {
    uint8_t source; // which loader's handle, or a handle that is not in the store
    uint8_t key;    // the pitch input's key
    uint8_t velocity;
    uint8_t interpolation;
    uint8_t flags;
    uint8_t blocks;
    uint8_t slope; // pitch glide while the pitch streams
    uint8_t at;    // where in the first block the gate rises
};

enum NoteFlags : uint8_t {
    PITCH_STREAMS = 1,
    GATE_STREAMS = 2,
    RETRIGGER_STREAMS = 4,
    GATE_FALLS = 8,
    SHORT_BLOCKS = 16,
    RAW_INTERPOLATION = 32,
};

void checkFinite(ProcessingDriver& player, int32_t count) {
    for (int32_t pin : {sampler::PIN_LEFT, sampler::PIN_RIGHT}) {
        const float* out = player.buffer(pin);
        for (int32_t i = 0; i < count; ++i) {
            FUZZ_CHECK(std::isfinite(out[i]));
        }
    }
}

int32_t interpolationOf(const Note& n) {
    static const int32_t kinds[] = {0, 4, 8, 1};
    return (n.flags & RAW_INTERPOLATION) ? int32_t(int8_t(n.interpolation))
                                         : kinds[n.interpolation & 3];
}

float pitchOf(uint8_t key) {
    return (float(key) - 69.0f) / 120.0f + 0.5f;
}

// Gate (or retrigger) pattern of a streaming input: bits of the pattern byte, a few samples each.
void fillPattern(float* buffer, uint8_t pattern, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        buffer[i] = ((pattern >> ((i / 8) & 7)) & 1) ? 1.0f : 0.0f;
    }
}

void playNote(ProcessingDriver& player, const Note& n, const std::vector<Loader>& loaders) {
    int32_t handle;
    if (n.source < loaders.size() * 80) {
        handle = loaders[n.source % loaders.size()].handle;
    } else {
        handle = int32_t(n.source) * 97 - 20000; // negative, or a handle nobody acquired
    }
    player.setInt(sampler::PIN_HANDLE, handle);
    player.setInt(sampler::PIN_INTERPOLATION, interpolationOf(n));
    player.fill(sampler::PIN_VELOCITY, float(n.velocity) / 127.0f);
    player.streamStop(sampler::PIN_VELOCITY);

    const int blocks = 1 + n.blocks % 12;
    const int32_t count = (n.flags & SHORT_BLOCKS) ? 1 + n.at % kBlock : kBlock;
    const int32_t rise = std::min<int32_t>(n.at % kBlock, count - 1);
    for (int b = 0; b < blocks; ++b) {
        float* pitch = player.buffer(sampler::PIN_PITCH);
        const float start = pitchOf(n.key);
        const float step = (float(n.slope) - 128.0f) / 65536.0f;
        if (n.flags & PITCH_STREAMS) {
            for (int32_t i = 0; i < kBlock; ++i) {
                pitch[i] = start + step * float(b * kBlock + i);
            }
            if (b == 0) {
                player.streamStart(sampler::PIN_PITCH);
            }
        } else if (b == 0) {
            player.fill(sampler::PIN_PITCH, start);
            player.streamStop(sampler::PIN_PITCH);
        }
        if (n.flags & GATE_STREAMS) {
            fillPattern(player.buffer(sampler::PIN_GATE), uint8_t(n.at ^ b), kBlock);
            if (b == 0) {
                player.streamStart(sampler::PIN_GATE);
            }
        } else if (b == 0) {
            // Low at the start of the block, rising at `rise`: a new note there.
            float* gate = player.buffer(sampler::PIN_GATE);
            std::fill(gate, gate + kBlock, 1.0f);
            std::fill(gate, gate + rise, 0.0f);
            player.streamStop(sampler::PIN_GATE, 0);
            player.streamStop(sampler::PIN_GATE, rise);
        } else if (b == blocks - 1 && (n.flags & GATE_FALLS)) {
            player.fill(sampler::PIN_GATE, 0.0f);
            player.streamStop(sampler::PIN_GATE);
        }
        if (n.flags & RETRIGGER_STREAMS) {
            fillPattern(player.buffer(sampler::PIN_RETRIGGER), uint8_t(n.slope ^ b), kBlock);
            if (b == 0) {
                player.streamStart(sampler::PIN_RETRIGGER);
            }
        } else if (b == 0) {
            player.fill(sampler::PIN_RETRIGGER, 0.0f);
            player.streamStop(sampler::PIN_RETRIGGER);
        }
        player.processBlock(count);
        checkFinite(player, count);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const Library& lib = library();
    FUZZ_CHECK(lib.storeSize() == 0);

    fuzz::FuzzBytes script(bytes, std::min(size, kScriptSize));
    fuzz::FuzzBytes rest(bytes + std::min(size, kScriptSize), size - std::min(size, kScriptSize));
    {
        const std::vector<uint8_t> font = rest.rest();
        std::ofstream out(fuzz::scratchFolder() + "/font.sf2", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(font.data()), std::streamsize(font.size()));
    }

    std::set<const void*> seenData;
    {
        std::vector<Loader> loaders(size_t(1 + script.u8() % kMaxLoaders));
        for (Loader& l : loaders) {
            const int32_t bank = script.u8();
            const int32_t preset = script.u8();
            const bool missing = script.u8() & 1;
            l.audio = std::make_unique<AudioHost>(kBlock, 44100.0f);
            l.audio->files().setSearchPath({fuzz::scratchFolder()});
            l.driver =
                std::make_unique<ProcessingDriver>(*lib.plugin, u"QO Sample Loader", *l.audio);
            FUZZ_CHECK(l.driver->ok());
            l.driver->start();
            l.driver->setText(sampler::loader::PIN_FILE_NAME,
                              missing ? u"missing.sf2" : u"font.sf2");
            l.driver->setInt(sampler::loader::PIN_BANK, bank);
            l.driver->setInt(sampler::loader::PIN_PRESET, preset);
            l.driver->processBlock();
            const auto sent =
                l.audio->callsFor(AudioHostCall::Kind::PinValue, sampler::loader::PIN_HANDLE);
            FUZZ_CHECK(!sent.empty());
            FUZZ_CHECK(sent.back().bytes.size() == 4);
            l.handle = sent.back().intValue();
            FUZZ_CHECK(l.handle == -1 || (l.handle >= 0 && l.handle < 32768));
            if (l.handle != -1) {
                const void* data = lib.storeData(l.handle);
                FUZZ_CHECK(data != nullptr);
                seenData.insert(data);
            }
        }

        AudioHost playerAudio(kBlock, 44100.0f);
        ProcessingDriver player(*lib.plugin, u"QO Sample Player", playerAudio);
        FUZZ_CHECK(player.ok());
        player.start();
        const int notes = script.u8() % (kMaxNotes + 1);
        for (int i = 0; i < notes; ++i) {
            Note n{script.u8(), script.u8(), script.u8(), script.u8(),
                   script.u8(), script.u8(), script.u8(), script.u8()};
            playNote(player, n, loaders);
        }
    } // the player, then the loaders, are released here

    FUZZ_CHECK(lib.storeSize() == 0);
    for (const void* data : seenData) {
        // Freed memory is no longer the allocator's (ASan keeps it quarantined, not reused).
        FUZZ_CHECK(__sanitizer_get_ownership(data) == 0);
    }
    return 0;
}
