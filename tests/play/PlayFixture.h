// A JACK server per test, a folder per test, plughost play started against that server, and the
// short song the tests play: program changes, drums on channel 10, the hold pedal and the pitch
// wheel, at exact frames (written as a Standard MIDI File whose tick is one sample at 44100 Hz,
// so plughost render reads the same frames).
#pragma once

#include "tests/play/JackRig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace playtest {

struct SongEvent {
    int64_t frame;
    std::vector<uint8_t> bytes;
};

// The test song's events by frame.
std::vector<SongEvent> testSong();
// The events as a Standard MIDI File at one tick per sample (44100 Hz).
bool writeSong(const std::vector<SongEvent>& song, const std::string& path);
std::vector<TimedEvent> senderEvents(const std::vector<SongEvent>& song);

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    // plughost play on this test's server with these arguments after "play --server NAME".
    std::unique_ptr<Child> startPlay(const std::vector<std::string>& arguments,
                                     const std::vector<std::string>& env = {});
    std::unique_ptr<JackServer> server_;
    std::filesystem::path folder_;
};

} // namespace playtest
