// Writes the fuzz targets' seed corpora from the fixtures the tests use: SoundFonts from the
// SoundFont writer, MIDI from the MIDI file writer (read back by the host's file reader), and
// scripts in each target's input format (see the target's header comment).
//
//     make_fuzz_seeds <fuzz/corpus>
#include "fuzz/FuzzBytes.h"
#include "host/common/ModuleDescription.h"
#include "host/midi/SmfReader.h"
#include "host/midi/writer/MidiFileWriter.h"
#include "sf2/writer/SoundfontWriter.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fuzz::FuzzScript;
using sf2::writer::Bytes;
using namespace sf2::writer;
using namespace plughost::midi::writer;

fs::path root;

void write(const std::string& target, const std::string& name, const std::vector<uint8_t>& data) {
    const fs::path dir = root / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

SampleDefinition sample(size_t length, int16_t step, uint32_t loopStart = 0, uint32_t loopEnd = 0) {
    SampleDefinition s;
    s.data.resize(length);
    for (size_t i = 0; i < length; ++i) {
        s.data[i] = int16_t((int(i) * step) % 30000);
    }
    s.loopStart = loopStart;
    s.loopEnd = loopEnd;
    return s;
}

// The SoundFonts every SoundFont seed is built on.
std::vector<std::pair<std::string, Bytes>> soundfonts() {
    std::vector<std::pair<std::string, Bytes>> fonts;
    fonts.push_back({"minimal", minimalSoundfont().build()});
    {
        // Key splits, velocity layers, loop modes 1 and 3, pan, tuning, a global zone.
        SoundfontWriter w;
        w.addSample(sample(400, 37, 100, 300));
        w.addSample(sample(300, -91, 50, 250));
        w.addInstrument("split");
        w.addInstrumentZone({genValue(17, -300), genValue(56, 50)});
        w.addInstrumentZone({genKeyRange(0, 63), genValue(54, 1), genSampleId(0)});
        w.addInstrumentZone({genKeyRange(64, 127), genVelRange(0, 80), genValue(54, 3),
                             genValue(51, 12), genValue(52, -40), genSampleId(1)});
        w.addInstrumentZone({genKeyRange(60, 127), genVelRange(81, 127), genValue(58, 72),
                             genValue(0, 5), genValue(1, -5), genSampleId(0)});
        w.addPreset("split", 0, 0);
        w.addPresetZone({genKeyRange(20, 110), genInstrument(0)});
        w.addPreset("bank 128", 5, 128);
        w.addPresetZone({genVelRange(10, 120), genInstrument(0)});
        fonts.push_back({"splits", w.build()});
    }
    {
        // A stereo pair, a ROM sample and a second instrument.
        SoundfontWriter w;
        SampleDefinition right = sample(200, 13, 20, 180);
        right.sampleType = 2;
        right.sampleLink = 1;
        SampleDefinition left = sample(200, -17, 20, 180);
        left.sampleType = 4;
        left.sampleLink = 0;
        SampleDefinition rom = sample(50, 5);
        rom.sampleType = 0x8000;
        w.addSample(right);
        w.addSample(left);
        w.addSample(rom);
        w.addInstrument("stereo");
        w.addInstrumentZone({genValue(54, 1), genSampleId(1)});
        w.addInstrumentZone({genSampleId(2)});
        w.addInstrument("plain");
        w.addInstrumentZone({genValue(54, 1), genSampleId(0)});
        w.addPreset("stereo", 0, 0);
        w.addPresetZone({genInstrument(0)});
        w.addPresetZone({genKeyRange(40, 80), genInstrument(1)});
        fonts.push_back({"stereo", w.build()});
    }
    {
        // A compressed (SF3) file as its writers lay it out: each sample an Ogg Vorbis stream, a
        // stereo pair among them, and an odd-sized sample list without its pad byte.
        const Bytes stream =
            readFile(fs::path(PLUGKIT_SOURCE_DIR) / "tests/support/fixtures" / "tone441.ogg");
        SoundfontWriter w;
        SampleDefinition mono;
        mono.stream = stream;
        mono.sampleType = 0x11;
        mono.sampleRate = 22050;
        mono.loopStart = 1000;
        mono.loopEnd = 1050;
        SampleDefinition right = mono;
        right.sampleType = 0x12;
        right.sampleLink = 2;
        SampleDefinition left = mono;
        left.stream.pop_back(); // odd: the sample chunk and its list lose their pad bytes
        left.sampleType = 0x14;
        left.sampleLink = 1;
        w.addSample(mono);
        w.addSample(right);
        w.addSample(left);
        w.addInstrument("sf3");
        w.addInstrumentZone({genKeyRange(0, 63), genValue(54, 1), genSampleId(0)});
        w.addInstrumentZone({genKeyRange(64, 127), genSampleId(2)});
        w.addPreset("sf3", 0, 0);
        w.addPresetZone({genInstrument(0)});
        // The chunk's pad byte goes, and the list's odd size gets none either.
        Bytes sdta = w.sdtaList();
        sdta.pop_back();
        const uint32_t size = uint32_t(sdta.size() - 8);
        for (int i = 0; i < 4; ++i) {
            sdta[size_t(4 + i)] = uint8_t(size >> (8 * i));
        }
        fonts.push_back({"compressed", riffForm("sfbk", {w.infoList(), sdta, w.pdtaList()})});
    }
    {
        // Odd-sized INFO chunk before the data, as some editors write.
        SoundfontWriter w = minimalSoundfont(1, 2);
        fonts.push_back({"odd_info", riffForm("sfbk", {riffList("INFO", {riffChunk("INAM", {'x'})}),
                                                       w.sdtaList(), w.pdtaList()})});
    }
    return fonts;
}

void riffSeeds(const std::vector<std::pair<std::string, Bytes>>& fonts) {
    // The loader's ten requests: parent sdta (3) or pdta (4), chunk codes 6..15, all outputs; the
    // sample data may take over the image (8), as the loader asks.
    const uint8_t chunks[] = {6, 7, 8, 14, 9, 10, 11, 15, 12, 13};
    const uint16_t sizes[] = {2, 38, 4, 10, 4, 22, 4, 10, 4, 46};
    for (const auto& [name, font] : fonts) {
        FuzzScript s;
        s.u8(10);
        for (int i = 0; i < 10; ++i) {
            s.u8(i == 0 ? 3 : 4).u8(chunks[i]).u8(i == 0 ? 15 : 7).u16(sizes[i]);
        }
        s.u8(0).bytes(font);
        write("riff_walker", name, s.data());
    }
    // Nested LISTs deeper than the walker's stack.
    Bytes nested = riffChunk("phdr", Bytes(38, 1));
    for (int depth = 0; depth < 40; ++depth) {
        nested = riffList("pdta", {nested});
    }
    FuzzScript s;
    s.u8(1).u8(4).u8(7).u8(7).u16(38).u8(2).bytes(riffForm("sfbk", {nested}));
    write("riff_walker", "deep_lists", s.data());
}

void playerSeeds(const std::vector<std::pair<std::string, Bytes>>& fonts) {
    for (const auto& [name, font] : fonts) {
        FuzzScript s;
        // Loaders: bank 0 preset 0; bank 128 preset 5; a missing file.
        s.u8(2).u8(0).u8(0).u8(0).u8(128).u8(5).u8(0).u8(0).u8(0).u8(1);
        s.u8(8);
        // Notes: source, key, velocity, interpolation, flags, blocks, slope, at.
        const uint8_t flags[] = {0, 1, 2, 4, 8, 16, 9, 3};
        for (uint8_t i = 0; i < 8; ++i) {
            s.u8(i % 2).u8(uint8_t(40 + 9 * i)).u8(uint8_t(30 + 12 * i)).u8(i % 4);
            s.u8(flags[i]).u8(uint8_t(2 + i)).u8(uint8_t(100 + 7 * i)).u8(uint8_t(5 * i));
        }
        s.padTo(112).bytes(font);
        write("soundfont_player", name, s.data());
    }
}

// A MIDI file from the MIDI writer, read back and turned into timed message operations.
void appendMidiFile(FuzzScript& s, const MidiFileWriter& file) {
    plughost::midi::SmfSong song;
    std::string error;
    const auto bytes = file.bytes();
    if (!plughost::midi::parseSmf(bytes.data(), bytes.size(), song, error)) {
        std::fprintf(stderr, "seed MIDI file: %s\n", error.c_str());
        std::exit(1);
    }
    uint64_t lastTick = 0;
    for (const auto& e : song.events) {
        if (e.tick > lastTick) {
            s.u8(4).u8(uint8_t(std::min<uint64_t>((e.tick - lastTick) / 60, 7))); // whole blocks
            lastTick = e.tick;
        }
        s.u8(0)
            .u8(0)
            .u8(0)
            .u8(uint8_t(e.message & 0x7F))
            .u8(uint8_t(e.message >> 8))
            .u8(uint8_t(e.message >> 16))
            .u16(0);
    }
}

void polyglideSeeds() {
    // Header: block size, connections, Max Polyphony, presets (pin, value, status).
    auto header = [](FuzzScript& s, int16_t maxPolyphony, bool polyphonyOn) {
        s.u8(0).u8(3).u16(uint16_t(maxPolyphony));
        s.u8(polyphonyOn ? 3 : 1);
        // Presets name pin - 1.
        s.u8(11).u16(polyphonyOn ? 1 : 0).u8(1); // Polyphony Active
        if (polyphonyOn) {
            s.u8(3).u16(9).u8(1); // NoteMod Mode 3+-
            s.u8(0).u16(1).u8(1); // Glide Mode Chord
        }
    };
    {
        MidiFileWriter file;
        auto& t = file.addTrack();
        t.noteOn(0, 0, 60, 100).noteOn(120, 0, 62, 90).noteOn(120, 0, 64, 80);
        t.noteOff(240, 0, 60).noteOff(0, 0, 62).noteOn(60, 0, 67, 70).noteOff(200, 0, 64);
        t.noteOff(10, 0, 67).controller(30, 0, 123, 0).noteOn(0, 1, 50, 100).noteOff(50, 1, 50);
        for (bool on : {false, true}) {
            FuzzScript s;
            header(s, 2, on);
            appendMidiFile(s, file);
            s.u8(2).u8(16).u8(0).u16(5).u8(1); // Channel... as a pin change: Transpose +5
            appendMidiFile(s, file);
            write("polyglide_midi", on ? "steal_poly_on" : "steal_poly_off", s.data());
        }
    }
    {
        // Chords at one clock, running status, velocity-0 note-offs, a Max Polyphony change.
        MidiFileWriter file;
        auto& t = file.addTrack();
        t.useRunningStatus(true);
        for (int n = 0; n < 6; ++n) {
            t.noteOn(0, 0, 48 + 4 * n, 100);
        }
        for (int n = 0; n < 6; ++n) {
            t.noteOn(n == 0 ? 240 : 0, 0, 48 + 4 * n, 0);
        }
        FuzzScript s;
        header(s, 4, true);
        appendMidiFile(s, file);
        s.u8(2).u8(0).u8(0).u16(3).u8(1).u8(3).u8(10);
        appendMidiFile(s, file);
        write("polyglide_midi", "chords", s.data());
    }
}

void voicemuteSeeds() {
    FuzzScript s;
    s.u8(0).u8(3).u8(3);
    s.u8(7).u16(1).u8(1);                   // Active ON
    s.u8(2).u32(uint32_t(655)).u8(1);       // release ratio 0.01
    s.u8(3).u32(uint32_t(65536 / 2)).u8(1); // fade time 0.5 (5 ms)
    s.u8(1).u8(3).u16(4).u8(1);             // gate-on with ID 4
    s.u8(3).u8(3);
    s.u8(0).u8(1).u8(10).u16(4).u8(1); // the ID comes again: take-over
    s.u8(3).u8(15);
    s.u8(1).u8(0).u16(5).u8(0); // gate falls
    s.u8(2).u8(17).u8(1).u8(40).u16(5).u8(1).u8(3).u8(15);
    write("voicemute", "takeover", s.data());

    FuzzScript t;
    t.u8(0x90).u8(1).u8(2).u8(7).u16(1).u8(1).u8(3).u32(0).u8(1); // short blocks, fade time 0
    t.u8(1).u8(0).u16(2).u8(1).u8(2).u8(30).u8(0).u8(1).u8(5).u16(2).u8(1).u8(3).u8(4);
    write("voicemute", "short_fade", t.data());
}

void guiSeeds(const fs::path& pluginDir) {
    plughost::common::PluginDescription tools, sampler;
    std::string error;
    if (!plughost::common::readDescription((pluginDir / "qoguitools.json").string(), tools,
                                           error) ||
        !plughost::common::readDescription((pluginDir / "zorsampler.json").string(), sampler,
                                           error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    std::vector<const plughost::common::ModuleDescription*> modules;
    for (const auto& m : tools.modules) {
        modules.push_back(&m);
    }
    modules.push_back(sampler.module(u"QO Sample Loader2Gui"));
    for (size_t k = 0; k < modules.size(); ++k) {
        FuzzScript s;
        s.u16(uint16_t(k)).u8(1); // Activate
        // Each pin in turn with a value of its own size, then a 2-byte and an empty report.
        const auto& pins = modules[k]->pins;
        for (size_t p = 0; p < pins.size(); ++p) {
            s.u8(0).u8(uint8_t(p));
            if (pins[p].datatype == 1) {
                const std::u16string text = u"3,1=x,7";
                s.u8(uint8_t(text.size())); // own size: 2 x 7 bytes
                for (char16_t c : text) {
                    s.u16(uint16_t(c));
                }
            } else {
                s.u8(0).bytes(pins[p].datatype == 4 ? Bytes{1} : Bytes{1, 0, 0, 0});
            }
        }
        for (size_t p = 0; p < pins.size(); ++p) {
            s.u8(0).u8(uint8_t(p)).u8(0xA2).u8(0x7F).u8(0x3F); // 2 bytes
            s.u8(0).u8(uint8_t(p)).u8(0xA0);                   // none
        }
        std::string name;
        for (char16_t c : modules[k]->id) {
            name += std::isalnum(int(c)) ? char(c) : '_';
        }
        write("gui_modules", name, s.data());
    }
    // The loader GUI with a SoundFont named on its file pin.
    FuzzScript s;
    s.u16(uint16_t(modules.size() - 1)).u8(1).u8(4).bytes(minimalSoundfont(0, 0).build());
    write("gui_modules", "loader_gui_file", s.data());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <corpus dir> <plug-in dir>\n");
        return 2;
    }
    root = argv[1];
    const auto fonts = soundfonts();
    riffSeeds(fonts);
    playerSeeds(fonts);
    polyglideSeeds();
    voicemuteSeeds();
    guiSeeds(argv[2]);
    return 0;
}
