// "Glide_Reset": the pitch a patch restarts its glide from (0.1 per octave, note 69 at 0.5).
#include "tests/polyglide/PolyglideFixture.h"

namespace polyglidetest {
namespace {

// Glide Mode values as written to PIN_GLIDE_MODE, both through Settings at open and through
// setInput later.
constexpr int OFF = 0;
constexpr int CHORD = 1;
constexpr int NOTE = 2;
constexpr int NOTE2 = 3;

// 120 notes per unit gives 0.1 per octave. Note 69 gives 60/120 = 0.5, and note 60 gives 51/120 =
// 0.425. The division is done in double and then narrowed, so the result compares with reported
// values cast to float.
float pitchOf(int note) {
    return static_cast<float>((note - 9) / 120.0);
}

struct Key {
    uint64_t at;
    int note;
    bool press; // false: release
};

// statuses holds the expected reports on PIN_GLIDE_RESET in order, after the test has dropped the
// report made at open.
struct GlideCase {
    const char* name;
    int mode;
    int transpose;
    std::vector<Key> keys;
    std::vector<std::pair<uint32_t, float>> statuses; // clock, glide value reported there
};

TEST_F(PolyglideTest, GlideModesByNoteSequence) {
    const std::vector<GlideCase> cases = {
        {"Chord: first key of a chord only",
         CHORD,
         0,
         {{100, 60, true}, {200, 64, true}, {300, 60, false}, {310, 64, false}, {400, 67, true}},
         {{100, pitchOf(60)}, {400, pitchOf(67)}}},
        {"Chord: a key pressed while another is held keeps the value",
         CHORD,
         0,
         {{100, 60, true}, {200, 64, true}, {300, 60, false}, {400, 67, true}},
         {{100, pitchOf(60)}}},
        {"Chord with Transpose +12: the transposed note's pitch",
         CHORD,
         12,
         {{100, 60, true}},
         {{100, pitchOf(72)}}},
        {"Note2: the previous note's pitch, 69 for the first",
         NOTE2,
         0,
         {{100, 60, true}, {200, 64, true}, {300, 50, true}},
         {{100, 0.5f}, {200, pitchOf(60)}, {300, pitchOf(64)}}},
        {"Note: no note-on action", NOTE, 0, {{100, 60, true}, {200, 64, true}}, {}},
        {"OFF: no note-on action", OFF, 0, {{100, 60, true}, {200, 64, true}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.glideMode = c.mode;
        s.transpose = c.transpose;
        // Each case opens its own host, so no held key or glide value carries over from the case
        // before.
        auto host = open(s);
        ASSERT_TRUE(host);
        for (const Key& k : c.keys) {
            if (k.press) {
                noteOn(*host, k.at, k.note);
            } else {
                noteOff(*host, k.at, k.note);
            }
        }
        // Every key clock is below 500, so one run handles all queued keys.
        host->run(500);
        auto statuses = sampleStatuses(*host, PIN_GLIDE_RESET);
        // The report of Glide Mode at open: "OFF" and "Note" set 0.5 and say so at clock 0.
        if (c.mode == OFF || c.mode == NOTE) {
            ASSERT_FALSE(statuses.empty());
            EXPECT_EQ(statuses.front(), (Status{0, 0.5}));
            statuses.erase(statuses.begin());
        }
        // The sizes must match before the loop indexes both vectors.
        ASSERT_EQ(statuses.size(), c.statuses.size());
        for (size_t i = 0; i < statuses.size(); ++i) {
            EXPECT_EQ(statuses[i].clock, c.statuses[i].first);
            // The expected values are float, so the comparison is done at float precision.
            EXPECT_FLOAT_EQ(static_cast<float>(statuses[i].value), c.statuses[i].second);
        }
    }
}

TEST_F(PolyglideTest, StatedGlidePitches) {
    EXPECT_FLOAT_EQ(pitchOf(60), 0.425f);
    EXPECT_FLOAT_EQ(pitchOf(72), 0.525f);
    Settings s;
    s.glideMode = CHORD;
    auto host = open(s);
    ASSERT_TRUE(host);
    // Before any note the output holds 0.5 (note 69).
    noteOn(*host, 100, 60);
    host->run(200);
    // Sample 99 is just before the note-on at 100, so it still holds the initial 0.5, which is
    // exact in binary.
    EXPECT_EQ(sampleAt(*host, PIN_GLIDE_RESET, 99), 0.5);
    EXPECT_FLOAT_EQ(static_cast<float>(sampleAt(*host, PIN_GLIDE_RESET, 100)), 0.425f);
    // Sample 199 is the last of the run, and the value set at 100 is still held there.
    EXPECT_FLOAT_EQ(static_cast<float>(sampleAt(*host, PIN_GLIDE_RESET, 199)), 0.425f);
}

// Selecting "OFF" or "Note" sets 0.5 and reports it once; selecting "Chord" or "Note2" keeps
// the current value until the next note-on.
TEST_F(PolyglideTest, SelectingAGlideMode) {
    Settings s;
    s.glideMode = CHORD;
    auto host = open(s);
    ASSERT_TRUE(host);
    noteOn(*host, 100, 60);                 // 0.425
    host->setInput(PIN_GLIDE_MODE, NOTE2, 150); // kept
    host->setInput(PIN_GLIDE_MODE, NOTE, 200);  // 0.5, reported
    host->setInput(PIN_GLIDE_MODE, CHORD, 250); // kept
    host->setInput(PIN_GLIDE_MODE, OFF, 300);   // 0.5, reported
    host->run(400);
    // There are three reports: the note at 100, NOTE at 200 and OFF at 300. NOTE2 and CHORD add
    // none.
    const auto statuses = sampleStatuses(*host, PIN_GLIDE_RESET);
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0].clock, 100u);
    EXPECT_FLOAT_EQ(static_cast<float>(statuses[0].value), 0.425f);
    EXPECT_EQ(statuses[1], (Status{200, 0.5}));
    EXPECT_EQ(statuses[2], (Status{300, 0.5}));
    // Clock 180 comes after the NOTE2 switch at 150, and 0.425 is still held.
    EXPECT_FLOAT_EQ(static_cast<float>(sampleAt(*host, PIN_GLIDE_RESET, 180)), 0.425f);
    // Clock 280 comes after the CHORD switch at 250, and the 0.5 set by NOTE is kept.
    EXPECT_EQ(sampleAt(*host, PIN_GLIDE_RESET, 280), 0.5);
}

} // namespace
} // namespace polyglidetest
