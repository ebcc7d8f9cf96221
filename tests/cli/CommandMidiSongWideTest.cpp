// `plughost midi` says each system exclusive message of the song, a line at its clock beside what
// the polyphony control sends.
#include "host/midi/writer/MidiFileWriter.h"
#include "tests/support/RunPlughost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using plughost::midi::writer::MidiFileWriter;
using testsupport::runPlughost;

TEST(CommandMidi, SaysEverySystemExclusiveMessageAtItsClock) {
    MidiFileWriter w(0, 500); // 120 bpm: a tick is 1 ms, 44.1 clocks
    w.addTrack()
        .sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})                               // GM on
        .sysex(0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}) // GS reset
        .noteOn(0, 0, 60, 100)
        .sysex(10, {0x41, 0x10, 0x42, 0x12, 0x40, 0x13, 0x15, 0x02, 0x16, 0xF7}) // part 3 drums
        .sysex(0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x10, 0x15, 0x00, 0x1B, 0xF7})  // part 0 normal
        .sysex(10, {0x7F, 0x7F, 0x04, 0x01, 0x00, 0x40, 0xF7}) // master volume 8192
        .sysex(0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x40, 0xF7}) // bad checksum
        .sysex(0, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7})             // XG on
        .sysex(0, {0x7E, 0x7F, 0x09, 0x03, 0xF7})                               // GM2 on
        .sysex(0, {0x7E, 0x7F, 0x09, 0x02, 0xF7})                               // GM off
        .sysex(0, {0x7D, 0x01, 0x02, 0xF7}) // a message the host does not act on
        .noteOff(10, 0, 60);
    const std::string path = ::testing::TempDir() + "command_midi_sysex.mid";
    ASSERT_TRUE(w.writeTo(path));
    const auto run = runPlughost({"midi", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> sysex;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find(" sysex ") != std::string::npos) {
            sysex.push_back(line);
        }
    }
    EXPECT_EQ(sysex, (std::vector<std::string>{
                         "0 sysex gm-on",
                         "0 sysex gs-reset",
                         "441 sysex gs-rhythm-part 3 drums 2",
                         "441 sysex gs-rhythm-part 10 normal",
                         "882 sysex master-volume 8192",
                         "882 sysex ignored-bad-checksum",
                         "882 sysex xg-on",
                         "882 sysex gm2-on",
                         "882 sysex gm-off",
                         "882 sysex other 5 bytes",
                     }))
        << run.out;
    // The song's note is still there, after the lines of its clock's messages.
    EXPECT_NE(run.out.find("midi 144 60 100"), std::string::npos) << run.out;
    EXPECT_LT(run.out.find("0 sysex gs-reset"), run.out.find("midi 144 60 100")) << run.out;
    std::remove(path.c_str());
}

} // namespace
