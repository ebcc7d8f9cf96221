// Rendering cost of "QO Sample Player" against libfluidsynth, in one process.
//
// Ours: N player instances from the built zorsampler plug-in, each playing one mono looped layer
// of the same sample at the same pitch, driven through IMpPlugin::ProcessBlock in 64-sample
// blocks. The peer: one fluidsynth synth playing N voices of the same sample (one per MIDI
// channel, so none replaces another) from a SoundFont made for it: looped sample, no modulators
// in the file, envelope held at full level, reverb and chorus off, the matching interpolation
// (none/linear/cubic/sinc8 against 0/1/4/7). "modulated" streams a new pitch every sample to the
// players and bends every fluidsynth channel once per block (its pitch resolution).
//
// One line per case, nanoseconds of thread CPU per voice-sample, best of several runs:
//   render interp=K pitch=fixed|modulated voices=N ours_ns=X fluidsynth_ns=Y ratio=R
//
// Usage: bench_render_player [PLUGIN_DIR [INTERP]]   (default: ../plugins beside this program's
// folder, every interpolation; INTERP = none, linear, cubic or sinc8 runs that one alone)
#include "host/newer/AudioHost.h"
#include "host/newer/NewerPlugin.h"
#include "host/newer/ProcessingDriver.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using plughost::newer::AudioHost;
using plughost::newer::AudioHostCall;
using plughost::newer::ProcessingDriver;

namespace {

constexpr int kBlock = 64;
constexpr float kRate = 44100.0f;
constexpr int kSampleLength = 44100;
constexpr uint32_t kLoopStart = 1000, kLoopEnd = 43000;
constexpr int kKey = 69;                // the played key; the sample's root is 60
constexpr double kVoiceSamples = 1.2e7; // per measurement

// ---- a SoundFont with one looped mono sample, written here ----------------------------------

using Bytes = std::vector<uint8_t>;
void u16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void u32(Bytes& b, uint32_t v) {
    u16(b, v & 0xFFFF);
    u16(b, v >> 16);
}
void name20(Bytes& b, const char* n) {
    char f[20] = {};
    std::strncpy(f, n, 19);
    b.insert(b.end(), f, f + 20);
}
Bytes chunk(const char* id, const Bytes& body) {
    Bytes b(id, id + 4);
    u32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1)
        b.push_back(0);
    return b;
}
Bytes list(const char* type, std::initializer_list<Bytes> children) {
    Bytes body(type, type + 4);
    for (const Bytes& c : children)
        body.insert(body.end(), c.begin(), c.end());
    return chunk("LIST", body);
}

Bytes benchSoundfont() {
    Bytes smpl;
    for (int i = 0; i < kSampleLength; ++i) // a rich, looping-safe tone
        u16(smpl, uint16_t(int16_t(9000.0 * std::sin(i * 0.0627) + 4000.0 * std::sin(i * 0.331))));
    for (int i = 0; i < 46; ++i)
        u16(smpl, 0);

    Bytes phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
    name20(phdr, "bench");
    u16(phdr, 0), u16(phdr, 0), u16(phdr, 0), u32(phdr, 0), u32(phdr, 0), u32(phdr, 0);
    name20(phdr, "EOP");
    u16(phdr, 0), u16(phdr, 0), u16(phdr, 1), u32(phdr, 0), u32(phdr, 0), u32(phdr, 0);
    u16(pbag, 0), u16(pbag, 0), u16(pbag, 1), u16(pbag, 0);
    pmod.assign(10, 0);
    u16(pgen, 41), u16(pgen, 0); // instrument 0
    u16(pgen, 0), u16(pgen, 0);
    name20(inst, "bench"), u16(inst, 0);
    name20(inst, "EOI"), u16(inst, 1);
    u16(ibag, 0), u16(ibag, 0), u16(ibag, 2), u16(ibag, 0);
    imod.assign(10, 0);
    u16(igen, 54), u16(igen, 1); // sampleModes: loop
    u16(igen, 53), u16(igen, 0); // sampleID 0
    u16(igen, 0), u16(igen, 0);
    name20(shdr, "tone");
    u32(shdr, 0), u32(shdr, kSampleLength), u32(shdr, kLoopStart), u32(shdr, kLoopEnd);
    u32(shdr, 44100);
    shdr.push_back(60), shdr.push_back(0), u16(shdr, 0), u16(shdr, 1);
    name20(shdr, "EOS");
    shdr.insert(shdr.end(), 26, 0);

    Bytes version;
    u16(version, 2), u16(version, 1);
    Bytes body{'s', 'f', 'b', 'k'};
    for (const Bytes& part :
         {list("INFO", {chunk("ifil", version), chunk("INAM", Bytes{'b', 0})}),
          list("sdta", {chunk("smpl", smpl)}),
          list("pdta", {chunk("phdr", phdr), chunk("pbag", pbag), chunk("pmod", pmod),
                        chunk("pgen", pgen), chunk("inst", inst), chunk("ibag", ibag),
                        chunk("imod", imod), chunk("igen", igen), chunk("shdr", shdr)})})
        body.insert(body.end(), part.begin(), part.end());
    return chunk("RIFF", body);
}

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Pitch-input values of a slow vibrato around key 69 (about +-20 cents), made before timing so
// that the host's part of the work stays a copy of one block.
constexpr long kVibratoLength = kBlock * 1024;
const std::vector<float>& vibratoTable() {
    static const std::vector<float> table = [] {
        std::vector<float> t(static_cast<size_t>(kVibratoLength));
        for (long n = 0; n < kVibratoLength; ++n)
            t[size_t(n)] =
                0.5f +
                0.0017f * float(std::sin(double(n) * 2.0 * M_PI * 7.0 / double(kVibratoLength)));
        return t;
    }();
    return table;
}
float vibrato(long i) {
    return vibratoTable()[size_t(i % kVibratoLength)];
}
const float* vibratoBlock(long i) {
    return vibratoTable().data() + i % kVibratoLength;
}

// ---- ours ----------------------------------------------------------------------------------

class OurPlayers {
public:
    OurPlayers(const plughost::newer::NewerPlugin& plugin, const fs::path& folder, int voices)
        : loaderAudio_(kBlock, kRate) {
        loaderAudio_.files().setSearchPath({folder.string()});
        loader_ = std::make_unique<ProcessingDriver>(plugin, u"QO Sample Loader", loaderAudio_);
        loader_->start();
        loader_->setText(0, u"bench.sf2");
        loader_->processBlock();
        const auto sent = loaderAudio_.callsFor(AudioHostCall::Kind::PinValue, 3);
        handle_ = sent.empty() ? -1 : sent.back().intValue();
        for (int v = 0; v < voices; ++v) {
            audio_.push_back(std::make_unique<AudioHost>(kBlock, kRate));
            players_.push_back(
                std::make_unique<ProcessingDriver>(plugin, u"QO Sample Player", *audio_.back()));
        }
    }
    bool ok() const { return handle_ >= 0; }

    // Starts one note per player; the pitch input streams when modulated.
    void start(int interpolation, bool modulated) {
        for (auto& p : players_) {
            p->start();
            p->setInt(0, handle_);
            p->setInt(5, interpolation);
            std::fill_n(p->buffer(1), kBlock, 0.5f);
            std::fill_n(p->buffer(3), kBlock, 1.0f);
            p->streamStop(3, 0);
            if (modulated)
                p->streamStart(1, 0);
            p->processBlock();
        }
        for (auto& a : audio_)
            a->clearCalls();
    }
    // Renders blocks; the host writes the pitch buffers before each block.
    void render(long blocks, bool modulated) {
        for (long b = 0; b < blocks; ++b) {
            for (auto& p : players_) {
                if (modulated)
                    std::memcpy(p->buffer(1), vibratoBlock(clock_), sizeof(float) * kBlock);
                p->plugin()->ProcessBlock(kBlock, nullptr);
            }
            clock_ += kBlock;
        }
    }
    bool sounding() {
        for (auto& p : players_)
            if (p->buffer(6)[kBlock - 1] == 0.0f && p->buffer(6)[kBlock - 2] == 0.0f)
                return false;
        return true;
    }

private:
    AudioHost loaderAudio_;
    std::unique_ptr<ProcessingDriver> loader_;
    std::vector<std::unique_ptr<AudioHost>> audio_;
    std::vector<std::unique_ptr<ProcessingDriver>> players_;
    int32_t handle_ = -1;
    long clock_ = 0;
};

// ---- fluidsynth ----------------------------------------------------------------------------

class Fluid {
public:
    Fluid(const std::string& sf2, int voices) : voices_(voices) {
        settings_ = new_fluid_settings();
        fluid_settings_setnum(settings_, "synth.sample-rate", kRate);
        fluid_settings_setint(settings_, "synth.reverb.active", 0);
        fluid_settings_setint(settings_, "synth.chorus.active", 0);
        fluid_settings_setint(settings_, "synth.midi-channels",
                              std::max(16, (voices + 15) / 16 * 16));
        fluid_settings_setint(settings_, "synth.polyphony", std::max(voices, 16));
        fluid_settings_setint(settings_, "synth.cpu-cores", 1);
        synth_ = new_fluid_synth(settings_);
        font_ = fluid_synth_sfload(synth_, sf2.c_str(), 1);
    }
    ~Fluid() {
        delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
    }
    bool ok() const { return synth_ != nullptr && font_ >= 0; }

    void start(int interpolation) {
        fluid_synth_system_reset(synth_);
        for (int c = 0; c < voices_; ++c) {
            fluid_synth_set_channel_type(synth_, c, CHANNEL_TYPE_MELODIC); // channel 10 too
            fluid_synth_program_select(synth_, c, font_, 0, 0);
            fluid_synth_pitch_wheel_sens(synth_, c, 2);
        }
        fluid_synth_set_interp_method(synth_, -1, interpolation);
        for (int c = 0; c < voices_; ++c)
            fluid_synth_noteon(synth_, c, kKey, 127);
        render(4, false);
    }
    void render(long blocks, bool modulated) {
        for (long b = 0; b < blocks; ++b) {
            if (modulated) {
                // The same vibrato as a bend: +-2 semitones over the wheel's 14 bits.
                const double semitones = (vibrato(clock_) - 0.5) * 120.0;
                const int bend = std::clamp(int(8192 + semitones / 2.0 * 8192.0), 0, 16383);
                for (int c = 0; c < voices_; ++c)
                    fluid_synth_pitch_bend(synth_, c, bend);
            }
            fluid_synth_write_float(synth_, kBlock, left_, 0, 1, right_, 0, 1);
            clock_ += kBlock;
        }
    }
    int activeVoices() const { return fluid_synth_get_active_voice_count(synth_); }

private:
    int voices_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    int font_ = -1;
    float left_[kBlock], right_[kBlock];
    long clock_ = 0;
};

template <class Render> double nsPerVoiceSample(Render render, int voices) {
    const long blocks = std::max(20L, long(kVoiceSamples / (double(kBlock) * voices)));
    double best = std::numeric_limits<double>::max();
    render(blocks / 4); // warm
    for (int run = 0; run < 3; ++run) {
        const double t0 = threadSeconds();
        render(blocks);
        best = std::min(best, threadSeconds() - t0);
    }
    return best * 1e9 / (double(blocks) * kBlock * voices);
}

fs::path defaultPluginDir() {
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? fs::path(std::string(self, size_t(n))).parent_path().parent_path() / "plugins"
                 : fs::path("plugins");
}

} // namespace

int main(int argc, char** argv) {
    // The peer's warning about its default drum channel is noise here: every channel is melodic.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    const fs::path pluginDir = argc > 1 ? fs::path(argv[1]) : defaultPluginDir();
    const std::string only = argc > 2 ? argv[2] : "";
    std::string error;
    auto plugin = plughost::newer::NewerPlugin::load((pluginDir / "zorsampler.so").string(), error);
    if (!plugin) {
        std::fprintf(stderr, "render: %s\n", error.c_str());
        return 1;
    }
    const fs::path folder =
        fs::temp_directory_path() / ("render_bench_" + std::to_string(getpid()));
    fs::create_directories(folder);
    {
        const Bytes sf2 = benchSoundfont();
        std::ofstream(folder / "bench.sf2", std::ios::binary)
            .write(reinterpret_cast<const char*>(sf2.data()), std::streamsize(sf2.size()));
    }

    const struct {
        const char* name;
        int ours, fluid;
    } kinds[] = {{"none", 0, FLUID_INTERP_NONE},
                 {"linear", 2, FLUID_INTERP_LINEAR},
                 {"cubic", 4, FLUID_INTERP_4THORDER},
                 {"sinc8", 8, FLUID_INTERP_7THORDER}};
    int status = 0;
    for (bool modulated : {false, true}) {
        for (const auto& kind : kinds) {
            if (!only.empty() && only != kind.name)
                continue;
            for (int voices : {1, 8, 64}) {
                OurPlayers ours(*plugin, folder, voices);
                Fluid fluid((folder / "bench.sf2").string(), voices);
                if (!ours.ok() || !fluid.ok()) {
                    std::fprintf(stderr, "render: set-up failed\n");
                    return 1;
                }
                ours.start(kind.ours, modulated);
                fluid.start(kind.fluid);
                const double oursNs =
                    nsPerVoiceSample([&](long blocks) { ours.render(blocks, modulated); }, voices);
                const double fluidNs =
                    nsPerVoiceSample([&](long blocks) { fluid.render(blocks, modulated); }, voices);
                if (!ours.sounding() || fluid.activeVoices() != voices) {
                    std::fprintf(stderr, "render: voices stopped (interp=%s voices=%d)\n",
                                 kind.name, voices);
                    status = 1;
                }
                std::printf("render interp=%s pitch=%s voices=%d ours_ns=%.3f fluidsynth_ns=%.3f "
                            "ratio=%.3f\n",
                            kind.name, modulated ? "modulated" : "fixed", voices, oursNs, fluidNs,
                            oursNs / fluidNs);
                std::fflush(stdout);
            }
        }
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return status;
}
