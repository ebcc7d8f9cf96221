// "New Note ModFX": the per-note value stepping through levels between Low and High, up, up and
// down, or at random.
#include "tests/polyglide/PolyglideFixture.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace polyglidetest {
namespace {

constexpr int RND = 1;

// The level sequence of a mode, written from its description: modes 2..8 ("2+".."8+") cycle
// upward through 2..8 levels, modes 9..14 ("3+-".."8+-") run up and down through 3..8 levels
// without repeating the ends. Level c of N is 0.1 * (Low + c * (High - Low) / (N - 1)).
std::vector<double> modelSequence(int mode, double low, double high, size_t count) {
    const bool upAndDown = mode >= 9;
    const int levels = upAndDown ? mode - 6 : mode;
    std::vector<int> cycle;
    for (int c = 0; c < levels; ++c) {
        cycle.push_back(c);
    }
    if (upAndDown) {
        for (int c = levels - 2; c >= 1; --c) {
            cycle.push_back(c);
        }
    }
    std::vector<double> out;
    for (size_t i = 0; i < count; ++i) {
        const int c = cycle[i % cycle.size()];
        out.push_back(0.1 * (low + c * (high - low) / (levels - 1)));
    }
    return out;
}

void expectNear(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << "note-on " << i;
    }
}

class NoteModifier : public PolyglideTest {
protected:
    // count note-ons, 100 samples apart from clock `from`, each released 50 samples later.
    static void play(OlderModuleHost& host, int count, uint64_t from = 100) {
        for (int i = 0; i < count; ++i) {
            const uint64_t at = from + 100 * static_cast<uint64_t>(i);
            noteOn(host, at, 60 + i % 12);
            noteOff(host, at + 50, 60 + i % 12);
        }
    }
};

TEST_F(NoteModifier, EveryStepModeFollowsItsLevelSequence) {
    struct Case {
        int mode;
        float low;
        float high;
    };
    std::vector<Case> cases;
    for (int mode = 2; mode <= 14; ++mode) {
        cases.push_back({mode, 0.0f, 10.0f});
    }
    cases.push_back({2, 10.0f, 0.0f}); // High below Low: a falling pair
    cases.push_back({9, -5.0f, 5.0f});
    cases.push_back({5, 2.0f, 3.0f});
    cases.push_back({14, 10.0f, -10.0f});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << " low " << c.low << " high " << c.high);
        Settings s;
        s.noteModMode = c.mode;
        s.noteModLow = c.low;
        s.noteModHigh = c.high;
        auto host = open(s);
        ASSERT_TRUE(host);
        constexpr int kNotes = 17;
        play(*host, kNotes);
        host->run(100 * kNotes + 200);
        const auto statuses = noteStatuses(*host, PIN_NEW_NOTE_MODFX);
        expectNear(valuesOf(statuses), modelSequence(c.mode, c.low, c.high, kNotes));
        for (size_t i = 0; i < statuses.size(); ++i) {
            EXPECT_EQ(statuses[i].clock, 100 + 100 * i); // at the note-on's own clock
        }
    }
}

TEST_F(NoteModifier, StatedSequencesForThreePlusAndThreePlusMinus) {
    struct Case {
        int mode;
        float low;
        float high;
        std::vector<double> values;
    };
    const std::vector<Case> cases = {
        {3, 0, 10, {0.0, 0.5, 1.0, 0.0, 0.5, 1.0, 0.0}},
        {9, 0, 10, {0.0, 0.5, 1.0, 0.5, 0.0, 0.5, 1.0}},
        {2, 10, 0, {1.0, 0.0, 1.0, 0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Settings s;
        s.noteModMode = c.mode;
        s.noteModLow = c.low;
        s.noteModHigh = c.high;
        auto host = open(s);
        ASSERT_TRUE(host);
        play(*host, static_cast<int>(c.values.size()));
        host->run(100 * c.values.size() + 200);
        expectNear(valuesOf(noteStatuses(*host, PIN_NEW_NOTE_MODFX)), c.values);
    }
}

TEST_F(NoteModifier, RandomModeGivesFractionsInZeroToOne) {
    Settings s;
    s.noteModMode = RND;
    auto host = open(s);
    ASSERT_TRUE(host);
    constexpr int kNotes = 300;
    play(*host, kNotes);
    host->run(100 * kNotes + 200);
    const auto values = valuesOf(noteStatuses(*host, PIN_NEW_NOTE_MODFX));
    ASSERT_EQ(values.size(), static_cast<size_t>(kNotes));
    int bins[10] = {};
    double sum = 0.0;
    for (double v : values) {
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
        ++bins[static_cast<int>(v * 10)];
        sum += v;
    }
    EXPECT_GE(std::set<double>(values.begin(), values.end()).size(), 290u);
    EXPECT_GT(sum / kNotes, 0.4);
    EXPECT_LT(sum / kNotes, 0.6);
    for (int b : bins) {
        EXPECT_GE(b, 5); // 30 expected per tenth
    }
}

// Random bounds scale the fraction: Low 5, High 7 gives values in [0.5, 0.7).
TEST_F(NoteModifier, RandomModeScalesToTheBounds) {
    Settings s;
    s.noteModMode = RND;
    s.noteModLow = 5.0f;
    s.noteModHigh = 7.0f;
    auto host = open(s);
    ASSERT_TRUE(host);
    play(*host, 50);
    host->run(100 * 50 + 200);
    const auto values = valuesOf(noteStatuses(*host, PIN_NEW_NOTE_MODFX));
    ASSERT_EQ(values.size(), 50u);
    for (double v : values) {
        EXPECT_GE(v, 0.5 - 1e-6);
        EXPECT_LT(v, 0.7);
    }
}

// Two hosts on two threads share the library's generator: every draw is a whole step, so the two
// streams never repeat each other's values (beyond chance collisions of 24-bit fractions).
TEST_F(NoteModifier, TwoThreadsDrawWithoutOverlapping) {
    constexpr int kNotes = 1500;
    std::vector<double> values[2];
    std::atomic<int> ready{0};
    auto worker = [&](int t) {
        Settings s;
        s.noteModMode = RND;
        auto host = open(s);
        if (!host) {
            return;
        }
        play(*host, kNotes);
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        host->run(100 * kNotes + 200);
        values[t] = valuesOf(noteStatuses(*host, PIN_NEW_NOTE_MODFX));
    };
    std::thread a(worker, 0);
    std::thread b(worker, 1);
    a.join();
    b.join();
    ASSERT_EQ(values[0].size(), static_cast<size_t>(kNotes));
    ASSERT_EQ(values[1].size(), static_cast<size_t>(kNotes));
    std::vector<double> first = values[0];
    std::sort(first.begin(), first.end());
    int shared = 0;
    for (double v : values[1]) {
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 1.0);
        shared += std::binary_search(first.begin(), first.end(), v) ? 1 : 0;
    }
    EXPECT_LE(shared, 3);
}

// "NoteMod Play Reset": only a one-off change to a value above 0 restarts the sequence.
TEST_F(NoteModifier, PlayResetRestartsOnlyOnAOneOffRise) {
    struct Case {
        const char* name;
        int status;
        double value;
        bool restarts;
    };
    const std::vector<Case> cases = {
        {"one-off 1.0", sdk2::PIN_CHANGED_ONCE, 1.0, true},
        {"one-off 0.05", sdk2::PIN_CHANGED_ONCE, 0.05, true},
        {"one-off 0.0", sdk2::PIN_CHANGED_ONCE, 0.0, false},
        {"one-off -1.0", sdk2::PIN_CHANGED_ONCE, -1.0, false},
        {"streaming 1.0", sdk2::PIN_STREAMING, 1.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.noteModMode = 3; // "3+": 0, 0.5, 1.0
        auto host = open(s);
        ASSERT_TRUE(host);
        play(*host, 2);
        host->setInput(PIN_NOTEMOD_PLAY_RESET, c.value, 270, c.status);
        play(*host, 2, 300);
        host->run(600);
        const std::vector<double> expected = c.restarts ? std::vector<double>{0.0, 0.5, 0.0, 0.5}
                                                        : std::vector<double>{0.0, 0.5, 1.0, 0.0};
        expectNear(valuesOf(noteStatuses(*host, PIN_NEW_NOTE_MODFX)), expected);
    }
}

// New bounds apply from the next note-on; the value itself does not move.
TEST_F(NoteModifier, BoundsChangeAtTheNextNoteOn) {
    Settings s;
    s.noteModMode = 3;
    auto host = open(s);
    ASSERT_TRUE(host);
    play(*host, 1);
    host->setInput(PIN_NOTEMOD_HIGH, 20.0, 150);
    host->setInput(PIN_NOTEMOD_LOW, 2.0, 160);
    play(*host, 2, 200);
    host->run(500);
    // Level 1 of 3 between 2 and 20: 0.1 * (2 + 9) = 1.1; level 2: 2.0.
    expectNear(valuesOf(noteStatuses(*host, PIN_NEW_NOTE_MODFX)), {0.0, 1.1, 2.0});
    EXPECT_EQ(sampleAt(*host, PIN_NEW_NOTE_MODFX, 199), 0.0);
}

// Selecting "Off" sets the value to 0 and reports it once; note-ons then leave it alone.
TEST_F(NoteModifier, OffModeResetsTheValueOnceAndThenIgnoresNotes) {
    Settings s;
    s.noteModMode = 3;
    auto host = open(s);
    ASSERT_TRUE(host);
    play(*host, 2); // 0.0, 0.5
    host->setInput(PIN_NOTEMOD_MODE, 0, 270);
    play(*host, 3, 300);
    host->run(700);
    const auto statuses = noteStatuses(*host, PIN_NEW_NOTE_MODFX);
    EXPECT_EQ(statuses, (std::vector<Status>{{100, 0.0}, {200, 0.5}, {270, 0.0}}));
    EXPECT_EQ(sampleAt(*host, PIN_NEW_NOTE_MODFX, 650), 0.0);
}

// With "New Note ModFX" unconnected the module never touches the value, whatever the mode, and
// the mode's own reset and the polyphony switch report nothing on it.
TEST_F(NoteModifier, UnconnectedOutputIsNeverTouched) {
    for (int mode = 0; mode <= 14; ++mode) {
        SCOPED_TRACE(mode);
        Settings s;
        s.noteModMode = mode;
        s.noteModLow = 3.0f;
        s.polyphonyActive = 1;
        s.modFxConnected = false;
        auto host = open(s);
        ASSERT_TRUE(host);
        play(*host, 4);
        host->setInput(PIN_POLYPHONY_ACTIVE, 0, 460);
        host->setInput(PIN_NOTEMOD_PLAY_RESET, 1.0, 470);
        host->run(600);
        EXPECT_TRUE(host->statusCalls(PIN_NEW_NOTE_MODFX).empty());
        const auto& history = host->outputHistory(PIN_NEW_NOTE_MODFX);
        EXPECT_TRUE(std::all_of(history.begin(), history.end(), [](float v) { return v == 0.0f; }));
    }
}

// Polyphony switched off while an up-and-down sequence falls: it starts again from Low, rising.
TEST_F(NoteModifier, PolyphonyOffRestartsAFallingSequenceRising) {
    for (int stateSwitch : {PIN_POLYPHONY_ACTIVE, PIN_MONO_MODE}) {
        SCOPED_TRACE(stateSwitch);
        Settings s;
        s.noteModMode = 9; // "3+-"
        s.polyphonyActive = 1;
        auto host = open(s);
        ASSERT_TRUE(host);
        play(*host, 4); // 0.0, 0.5, 1.0, 0.5 (falling)
        host->setInput(stateSwitch, stateSwitch == PIN_POLYPHONY_ACTIVE ? 0 : 1, 480);
        play(*host, 3, 500);
        host->run(900);
        EXPECT_EQ(noteStatuses(*host, PIN_NEW_NOTE_MODFX), (std::vector<Status>{{100, 0.0},
                                                                                {200, 0.5},
                                                                                {300, 1.0},
                                                                                {400, 0.5},
                                                                                {480, 0.0},
                                                                                {500, 0.0},
                                                                                {600, 0.5},
                                                                                {700, 1.0}}));
    }
}

} // namespace
} // namespace polyglidetest
