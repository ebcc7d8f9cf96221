/*
 * Builds what the play tests share: a test song of events at frames, written either as a standard
 * MIDI file whose ticks equal frames at 44100 Hz or as events for a Sender, and the fixture that
 * gives each test a fresh folder and its own JACK server. SetUp must have started the server
 * before startPlay uses its name, and TearDown stops the server before the folder is removed.
 */
#include "tests/play/PlayFixture.h"

#include "host/midi/writer/MidiFileWriter.h"
#include "tests/support/RunPlughost.h"

#include <cctype>
#include <unistd.h>

namespace playtest {

std::vector<SongEvent> testSong() {
    return {
        {0, {0xC0, 0}},              // channel 1: preset 0
        {0, {0xC1, 1}},              // channel 2: preset 1, the stereo pair
        {100, {0x90, 60, 100}},      //
        {2000, {0x99, 36, 110}},     // channel 10: kick
        {2441, {0x89, 36, 0}},       //
        {3000, {0xB0, 64, 127}},     // hold pedal down
        {4321, {0x91, 48, 80}},      //
        {5000, {0x80, 60, 0}},       // held by the pedal
        {7000, {0xE0, 0x00, 0x50}},  // the wheel up
        {7013, {0x90, 64, 90}},      //
        {9000, {0x99, 42, 90}},      // hi-hat
        {9500, {0x89, 42, 0}},       //
        {12345, {0x99, 38, 127}},    // snare
        {13000, {0x89, 38, 0}},      //
        {15000, {0xB0, 64, 0}},      // pedal up: note 60 ends
        {15050, {0x80, 64, 0}},      //
        {16001, {0xC0, 2}},          // channel 1: preset 2, the square, for the next note
        {16001, {0x90, 67, 120}},    //
        {18000, {0xE0, 0x00, 0x40}}, // the wheel back
        {20000, {0x81, 48, 0}},      //
        {25000, {0x80, 67, 0}},      //
    };
}

bool writeSong(const std::vector<SongEvent>& song, const std::string& path) {
    using plughost::midi::writer::MidiFileWriter;
    MidiFileWriter file(0, 22050); // at 120 beats a minute, a tick is 1/44100 s
    auto& track = file.addTrack();
    // 500000 µs per quarter with 22050 ticks per quarter is 44100 ticks a second, one tick per
    // frame at kRate.
    track.tempo(0, 500000);
    // Times are written as deltas from the previous event, so the song must be in frame order.
    int64_t last = 0;
    for (const SongEvent& e : song) {
        // bytes[0] is the status and the rest its data: {0x90, 60, 100} at frame 100 after frame 0
        // gives delta 100, status 0x90, data 60 and 100.
        track.channelMessage(static_cast<uint32_t>(e.frame - last), e.bytes[0],
                             std::vector<uint8_t>(e.bytes.begin() + 1, e.bytes.end()));
        last = e.frame;
    }
    return file.writeTo(path);
}

std::vector<TimedEvent> senderEvents(const std::vector<SongEvent>& song) {
    std::vector<TimedEvent> events;
    // Frames and bytes are kept as they are; Sender sorts by frame itself.
    for (const SongEvent& e : song) {
        events.push_back({e.frame, e.bytes});
    }
    return events;
}

void PlayTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Characters other than letters and digits become '_', so the test name is a plain folder
    // name.
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    folder_ = std::filesystem::temp_directory_path() /
              ("plugkit_play_" + std::to_string(::getpid()) + "_" + name);
    // Clears leftovers of an earlier run with the same pid and test name.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // The skip comes after the folder exists, and TearDown removes it as usual.
    if (jackdPath().empty()) {
        GTEST_SKIP() << "no jackd on this machine (Debian's jackd2): the JACK tests need a real "
                        "server";
    }
    server_ = std::make_unique<JackServer>();
    std::string why;
    // A failed start ends SetUp, so the test body does not run.
    ASSERT_TRUE(server_->start(why)) << why;
}

void PlayTest::TearDown() {
    // The server is stopped first, while the folder it might use still exists.
    server_.reset();
    std::filesystem::remove_all(folder_);
}

std::unique_ptr<Child> PlayTest::startPlay(const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& env) {
    // The test's arguments follow the fixture's --server, so a test that gives its own --server
    // passes plughost both.
    std::vector<std::string> argv = testsupport::plughostCommand();
    argv.push_back("play");
    argv.push_back("--server");
    argv.push_back(server_->name());
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Every call writes play.log, truncating the log of an earlier plughost in the same test.
    return std::make_unique<Child>(argv, path("play.log"), env);
}

} // namespace playtest
